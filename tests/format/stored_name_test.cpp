// Guards the stored-name rules shared by the stub and zvpack: names that leave the target folder, hold
// a character Windows refuses, name a device, or have a part ending in a dot or a blank are refused;
// ordinary names, with either separator and in any case, are not; double-byte characters are stepped
// over whole, so a trail byte is never read as a separator or a reserved character.
#include <gtest/gtest.h>

#include <string>

#include "stored_name.h"

namespace {

using zv::StoredNameVerdict;

// A double-byte code page in miniature: a byte from 0x81 up leads a two-byte character.
const char* NextDoubleByte(const char* p) {
    return static_cast<unsigned char>(*p) >= 0x81 && p[1] ? p + 2 : p + 1;
}

TEST(StoredName, Verdicts) {
    struct Case {
        std::string name;
        StoredNameVerdict verdict;
    };
    const Case cases[] = {
        {"readme.txt", zv::STORED_NAME_SAFE},
        {"sub\\deeper\\file.bin", zv::STORED_NAME_SAFE},
        {"sub/file.bin", zv::STORED_NAME_SAFE},
        {"a\\\\b.txt", zv::STORED_NAME_SAFE}, // an empty part
        {".hidden", zv::STORED_NAME_SAFE},
        {"a..b", zv::STORED_NAME_SAFE},
        {"CONFIG.SYS", zv::STORED_NAME_SAFE},
        {"console.log", zv::STORED_NAME_SAFE},
        {"COM0.txt", zv::STORED_NAME_SAFE},
        {"LPT10", zv::STORED_NAME_SAFE},
        {"xcon", zv::STORED_NAME_SAFE},
        {"\xE9t\xE9.txt", zv::STORED_NAME_SAFE}, // high single-byte characters are plain characters

        {"\\rooted.txt", zv::STORED_NAME_LEAVES_FOLDER},
        {"/rooted.txt", zv::STORED_NAME_LEAVES_FOLDER},
        {"..\\up.txt", zv::STORED_NAME_LEAVES_FOLDER},
        {"a\\..\\..\\up.txt", zv::STORED_NAME_LEAVES_FOLDER},
        {"a/..", zv::STORED_NAME_LEAVES_FOLDER},
        {"C:\\abs.txt", zv::STORED_NAME_LEAVES_FOLDER},
        {"C:rel.txt", zv::STORED_NAME_LEAVES_FOLDER},
        {"file.txt:stream", zv::STORED_NAME_LEAVES_FOLDER},
        {"con\\..\\x", zv::STORED_NAME_LEAVES_FOLDER}, // leaving the folder outranks the device

        {"a<b", zv::STORED_NAME_BAD_CHARACTER},
        {"a>b", zv::STORED_NAME_BAD_CHARACTER},
        {"say \"hi\".txt", zv::STORED_NAME_BAD_CHARACTER},
        {"a|b", zv::STORED_NAME_BAD_CHARACTER},
        {"what?.txt", zv::STORED_NAME_BAD_CHARACTER},
        {"star*.txt", zv::STORED_NAME_BAD_CHARACTER},
        {"sub\\tab\there.txt", zv::STORED_NAME_BAD_CHARACTER},
        {"line\nbreak", zv::STORED_NAME_BAD_CHARACTER},
        {"\x1F", zv::STORED_NAME_BAD_CHARACTER},

        {"CON", zv::STORED_NAME_DEVICE},
        {"con.txt", zv::STORED_NAME_DEVICE},
        {"Nul.tar.gz", zv::STORED_NAME_DEVICE},
        {"aux", zv::STORED_NAME_DEVICE},
        {"PRN.", zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
        {"COM1", zv::STORED_NAME_DEVICE},
        {"com9.log", zv::STORED_NAME_DEVICE},
        {"LPT1", zv::STORED_NAME_DEVICE},
        {"lpt9.txt", zv::STORED_NAME_DEVICE},
        {"COM1 .txt", zv::STORED_NAME_DEVICE},
        {"sub\\nul\\file.txt", zv::STORED_NAME_DEVICE}, // a folder part too

        {"name.", zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
        {"name ", zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
        {"folder.\\file.txt", zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
        {"folder \\file.txt", zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
        {"a\\.\\b", zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
        {"...", zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zv::JudgeStoredName(c.name.c_str(), zv::NextByte), c.verdict);
    }
}

TEST(StoredName, DoubleByteCharactersAreSteppedOverWhole) {
    struct Case {
        std::string name;
        StoredNameVerdict byBytes, byCharacters;
    };
    const Case cases[] = {
        // Trail bytes 0x5C (backslash) and 0x7C (bar) belong to their characters.
        {"\x83\x5C.txt", zv::STORED_NAME_SAFE, zv::STORED_NAME_SAFE},
        {"\x83\x7C.txt", zv::STORED_NAME_BAD_CHARACTER, zv::STORED_NAME_SAFE},
        {"..\x83\x5C", zv::STORED_NAME_SAFE, zv::STORED_NAME_SAFE},
        {"\x83\x5C..", zv::STORED_NAME_LEAVES_FOLDER, zv::STORED_NAME_TRAILING_DOT_OR_BLANK},
        // A double-byte character whose trail byte is a dot or a blank does not end the part in one.
        {"ab\x83\x2E", zv::STORED_NAME_TRAILING_DOT_OR_BLANK, zv::STORED_NAME_SAFE},
        {"\x83\x41|", zv::STORED_NAME_BAD_CHARACTER, zv::STORED_NAME_BAD_CHARACTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zv::JudgeStoredName(c.name.c_str(), zv::NextByte), c.byBytes);
        EXPECT_EQ(zv::JudgeStoredName(c.name.c_str(), NextDoubleByte), c.byCharacters);
    }
}

} // namespace
