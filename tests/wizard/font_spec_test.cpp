// Guards the reading of font specifications ("size,face"): the size before the first comma, the
// face after it, the default size without a comma or with a size no dialog can use, faces cut
// without splitting a double-byte character.
#include <gtest/gtest.h>

#include <string>

#include "font_spec.h"

namespace {

// A code page where 0x81 to 0x9F start a double-byte character, as in Shift-JIS.
bool ShiftJisLead(unsigned char c) {
    return c >= 0x81 && c <= 0x9F;
}

TEST(FontSpec, SizeAndFace) {
    struct Case {
        const char* text;
        int size;
        const char* face;
    } cases[] = {
        {"8,MS Shell Dlg", 8, "MS Shell Dlg"},
        {"10,Arial", 10, "Arial"},
        {"  12 ,Tahoma", 12, "Tahoma"},
        {"+9,Face", 9, "Face"},
        {"12,", 12, ""},
        {"Tahoma", 7, "Tahoma"}, // no comma: the default size
        {"", 7, ""},
        {"x,Arial", 7, "Arial"}, // no digits give 0, which no dialog can use
        {"0,Arial", 7, "Arial"},
        {"-5,Arial", 7, "Arial"},
        {"99999,Arial", 7, "Arial"},
        {"99999999999999999999,Arial", 7, "Arial"},
        {"72,Arial", 72, "Arial"},
        {"73,Arial", 7, "Arial"},
        {"1,Arial", 1, "Arial"},
        {"10,Arial,Bold", 10, "Arial,Bold"}, // only the first comma splits
        {"11pt,Arial", 11, "Arial"},         // digits up to the first other character
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        zv::FontSpec spec;
        zv::ParseFontSpec(k.text, 7, nullptr, &spec);
        EXPECT_EQ(spec.Size, k.size);
        EXPECT_STREQ(spec.Face, k.face);
    }
}

TEST(FontSpec, LongFacesAreCut) {
    const std::string forty(40, 'F');
    zv::FontSpec spec;
    zv::ParseFontSpec(("8," + forty + forty).c_str(), 8, nullptr, &spec);
    EXPECT_EQ(std::string(spec.Face), std::string(49, 'F'));

    char face[zv::kFontFaceSize];
    zv::CopyTextCut(face, sizeof face, forty.c_str(), nullptr);
    EXPECT_EQ(std::string(face), std::string(31, 'F'));
}

TEST(FontSpec, DoubleByteCharacters) {
    // 0x82 0x2C is one character whose second byte looks like a comma: it does not split.
    zv::FontSpec spec;
    zv::ParseFontSpec("\x82,A", 8, ShiftJisLead, &spec);
    EXPECT_EQ(spec.Size, 8);
    EXPECT_STREQ(spec.Face, "\x82,A");
    zv::ParseFontSpec("\x82,A", 8, nullptr, &spec); // single-byte code page: it splits
    EXPECT_STREQ(spec.Face, "A");

    // A cut never keeps half a character: 30 single bytes then a pair does not fit in 31.
    const std::string text = std::string(30, 'a') + "\x82\x60" + "b";
    char face[zv::kFontFaceSize];
    zv::CopyTextCut(face, sizeof face, text.c_str(), ShiftJisLead);
    EXPECT_EQ(std::string(face), std::string(30, 'a'));
    zv::CopyTextCut(face, sizeof face, ("a\x82\x60" + std::string(40, 'c')).c_str(), ShiftJisLead);
    EXPECT_EQ(std::string(face), "a\x82\x60" + std::string(28, 'c'));
    // A lead byte at the very end of the text is copied as it is.
    zv::CopyTextCut(face, sizeof face, "ab\x82", ShiftJisLead);
    EXPECT_STREQ(face, "ab\x82");
}

} // namespace
