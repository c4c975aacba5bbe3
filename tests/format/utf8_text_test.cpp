// Guards the strict UTF-8 decoding of names flagged UTF-8: every well-formed sequence length, its
// smallest and largest value and the surrogate pair come out as the system's UTF-16 units; overlong
// forms (a hidden separator or dot among them), surrogates, values past U+10FFFF, stray and missing
// continuation bytes are refused rather than garbled; a buffer too small is told apart from bad text.
#include <gtest/gtest.h>

#include <string>

#include "utf8_text.h"

namespace {

struct Case {
    const char* what;
    std::string bytes;
    std::u16string units; // ignored when the result is a failure
    int result;           // the unit count, or a zv::Utf8DecodeFailure
};

int Decode(const std::string& bytes, std::u16string& units, int capacity = 64) {
    char16_t out[64];
    const int n = zv::DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), out, capacity);
    units.assign(out, n > 0 ? n : 0);
    if (n >= 0) EXPECT_EQ(out[n], 0) << "no terminating zero";
    return n;
}

TEST(Utf8Text, DecodesAndRefuses) {
    const Case cases[] = {
        {"empty", "", u"", 0},
        {"ASCII", "a\\b.txt", u"a\\b.txt", 7},
        {"Latin, two bytes",
         "caf\xC3\xA9 Stra\xC3\x9F"
         "e",
         u"caf\u00E9 Stra\u00DFe", 11},
        {"Greek", "\xCE\xB1\xCE\xB2\xCE\xB3", u"\u03B1\u03B2\u03B3", 3},
        {"Japanese, three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C", 2},
        {"emoji, a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", 2},
        {"smallest two-byte", "\xC2\x80", u"\u0080", 1},
        {"largest two-byte", "\xDF\xBF", u"\u07FF", 1},
        {"smallest three-byte", "\xE0\xA0\x80", u"\u0800", 1},
        {"last before the surrogates", "\xED\x9F\xBF", u"\uD7FF", 1},
        {"first after the surrogates", "\xEE\x80\x80", u"\uE000", 1},
        {"largest three-byte", "\xEF\xBF\xBF", u"\uFFFF", 1},
        {"smallest four-byte", "\xF0\x90\x80\x80", u"\xD800\xDC00", 2},
        {"largest character", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", 2},
        {"a zero byte inside the length", std::string("a\0b", 3), std::u16string(u"a\0b", 3), 3},

        {"overlong separator", "\xC1\x9C", u"", zv::UTF8_INVALID},
        {"overlong dot, three bytes", "\xE0\x80\xAE", u"", zv::UTF8_INVALID},
        {"overlong zero", "\xC0\x80", u"", zv::UTF8_INVALID},
        {"overlong, four bytes", "\xF0\x8F\xBF\xBF", u"", zv::UTF8_INVALID},
        {"first surrogate", "\xED\xA0\x80", u"", zv::UTF8_INVALID},
        {"last surrogate", "\xED\xBF\xBF", u"", zv::UTF8_INVALID},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", u"", zv::UTF8_INVALID},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"", zv::UTF8_INVALID},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", u"", zv::UTF8_INVALID},
        {"byte 0xFF", "a\xFF", u"", zv::UTF8_INVALID},
        {"stray continuation", "a\x80z", u"", zv::UTF8_INVALID},
        {"lead then ASCII", "\xC3z", u"", zv::UTF8_INVALID},
        {"cut short at the end", "ok\xE6\x97", u"", zv::UTF8_INVALID},
        {"lead alone at the end", "ok\xF0", u"", zv::UTF8_INVALID},
        {"Windows-1252 e acute", "caf\xE9", u"", zv::UTF8_INVALID},
    };
    for (const Case& c : cases) {
        std::u16string units;
        const int n = Decode(c.bytes, units);
        EXPECT_EQ(n, c.result) << c.what;
        if (c.result >= 0) EXPECT_EQ(units, c.units) << c.what;
    }
}

// The terminating zero needs a unit of its own, and a surrogate pair is never cut in half.
TEST(Utf8Text, RoomForUnitsAndZero) {
    struct Room {
        std::string bytes;
        int capacity;
        int result;
    };
    const Room rooms[] = {
        {"", 0, zv::UTF8_NO_ROOM},
        {"", 1, 0},
        {"abc", 3, zv::UTF8_NO_ROOM},
        {"abc", 4, 3},
        {"\xF0\x9F\x98\x80", 2, zv::UTF8_NO_ROOM},
        {"\xF0\x9F\x98\x80", 3, 2},
        {"a\xF0\x9F\x98\x80", 3, zv::UTF8_NO_ROOM},
    };
    for (const Room& r : rooms) {
        std::u16string units;
        EXPECT_EQ(Decode(r.bytes, units, r.capacity), r.result) << r.bytes << " in " << r.capacity;
    }
}

} // namespace
