// Guards the header parser: piece tables and the CRC marker, the record framing (value bytes,
// length-prefixed payloads, unknown tags), record order rules, the parse status of records 14, 16
// and 152, blocks cut short, and the digest text.
#include <gtest/gtest.h>

#include "header_layout.h"
#include "header_test_support.h"

namespace {

using zvtest::Block;
using zvtest::Parsed;
using zvtest::Str;

// Each test starts with zero handler statuses and zero language calls, because gHandlerResults is
// global and the tests set it.
class HeaderParser : public ::testing::Test {
  protected:
    void SetUp() override { zvtest::gHandlerResults = {}; }
};

TEST_F(HeaderParser, PieceTablesWithCrcMarker) {
    // The block is "SCG", piece count 1, the size 5510 as four little-endian bytes, marker 18,
    // then one CRC per piece. Nothing follows, so there are no records.
    Parsed p(Block{}.Raw({'S', 'C', 'G', 1}).U32(5510).Raw({18}).U32(0xCAFEBABE));
    EXPECT_EQ(p.status, 0);
    ASSERT_EQ(p.header.PieceCount, 1);
    EXPECT_EQ(p.header.PieceSizes[0], 5510u);
    ASSERT_NE(p.header.PieceCrcs, nullptr);
    EXPECT_EQ(p.header.PieceCrcs[0], 0xCAFEBABEu);
    EXPECT_EQ(p.header.TotalPieceSize, 5510u);
    EXPECT_EQ(p.header.Title, nullptr);
    EXPECT_EQ(p.header.PiecesOffset, 0u); // set by the package reader, not the parser
}

TEST_F(HeaderParser, MarkerOtherThan18StartsTheRecords) {
    // The marker byte is consumed either way; without 18 the next byte is already a record.
    Parsed p(Block{}.Raw({'S', 'C', 'G', 2}).U32(0xFFFFFFF0).U32(0x20).Raw({0}).Text(4, "T"));
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.header.PieceCrcs, nullptr);
    EXPECT_EQ(p.header.TotalPieceSize, 0x10u); // 32-bit sum, wrapping
    EXPECT_EQ(Str(p.header.Title), "T");
}

TEST_F(HeaderParser, UnknownRecordsArePassedOverByTheirFraming) {
    // Tag 200 must be framed by one value byte, and tags 40, 18 and 19 by a length word; any other
    // reading would misplace the title record.
    Parsed p(Block::Empty().Byte(200, 7).Text(40, "abc").Text(18, "x").Text(19, "y").Text(4, "Title"));
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(Str(p.header.Title), "Title");
}

TEST_F(HeaderParser, TextFields) {
    struct Case {
        int tag;
        // A member pointer lets one loop check each text tag against its own field.
        char* zv::PackageHeader::*field;
    };
    const Case cases[] = {
        {1, &zv::PackageHeader::PromptText},
        {2, &zv::PackageHeader::LicenceText},
        {4, &zv::PackageHeader::Title},
        {7, &zv::PackageHeader::Command},
        {8, &zv::PackageHeader::CommandArguments},
        {13, &zv::PackageHeader::KeepFoldersText},
        {12, &zv::PackageHeader::PasswordDigestText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A later record replaces the earlier one; a zero byte inside the payload ends the text.
        Parsed p(Block::Empty().Text(c.tag, "first").Text(c.tag, std::string("ab\0cd", 5)));
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(Str(p.header.*c.field), "ab");
    }
    Parsed empty(Block::Empty().Text(7, ""));
    ASSERT_NE(empty.header.Command, nullptr); // present and empty
    EXPECT_EQ(Str(empty.header.Command), "");
}

TEST_F(HeaderParser, WelcomeTriggersAndByteRecords) {
    // Tag 17 sets bit 17 of WelcomeTriggers, even with an empty payload. Tags 148 to 151 store
    // their value bytes as given.
    Parsed p(Block::Empty().Text(17, "").Byte(148, 2).Byte(149, 3).Byte(150, 9).Byte(151, 8));
    EXPECT_EQ(p.header.WelcomeTriggers, 1u << 17);
    EXPECT_EQ(p.header.ShowCode, 2u);
    EXPECT_EQ(p.header.OptionFlags, 3);
    EXPECT_EQ(p.header.UnusedByte150, 9);
    EXPECT_EQ(p.header.UnusedByte151, 8);
}

TEST_F(HeaderParser, DestinationFlagsNeedAnEarlierDestination) {
    // Flag records 153 and 154 that come before the destination are dropped, so both stay 0.
    Parsed before(Block::Empty().Byte(153, 1).Byte(154, 1).Text(9, "C:\\App"));
    EXPECT_EQ(before.header.AskDestination, 0);
    EXPECT_EQ(before.header.UseTempFolder, 0);
    // %1% expands through TestFolderVariable to C:\Program Files. The value 5 of record 154 is
    // kept as it is, not reduced to 1.
    Parsed after(Block::Empty().Text(9, "%1%\\Vendor").Byte(153, 1).Byte(154, 5));
    EXPECT_EQ(Str(after.header.Destination), "C:\\Program Files\\Vendor");
    EXPECT_EQ(after.header.AskDestination, 1);
    EXPECT_EQ(after.header.UseTempFolder, 5);
}

TEST_F(HeaderParser, StatusIsThatOfTheLastBlobOrEntryPointRecord) {
    struct Case {
        const char* name;
        std::int32_t extension, welcome, entryPoints;
        Block block;
        std::int32_t status;
    };
    // Each record of tag 14, 16 or 152 sets the status in turn. In "library fails last", 152 gives
    // 48 and the later 14 gives 0. Tag 15 leaves the status untouched.
    const Case cases[] = {
        {"library fails, welcome succeeds", 1, 0, 0, Block::Empty().Text(14, "x").Text(16, "w"), 0},
        {"welcome fails", 0, -1, 0, Block::Empty().Text(16, "w"), -1},
        {"entry points missing", 1, 0, 48, Block::Empty().Text(14, "x").Byte(152, 5), 48},
        {"library fails last", 0, 0, 48, Block::Empty().Byte(152, 5).Text(14, "x"), 0},
        {"library fails alone", 1, 0, 0, Block::Empty().Text(14, "x"), 1},
        {"language file never sets it", 1, 0, 0, Block::Empty().Text(14, "x").Text(15, "l"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields in order are extension, welcome, entryPoints and languageCalls.
        zvtest::gHandlerResults = {c.extension, c.welcome, c.entryPoints, 0};
        Parsed p(c.block);
        EXPECT_EQ(p.status, c.status);
    }
}

TEST_F(HeaderParser, DamagedBlocksGiveStatus14) {
    struct Case {
        const char* name;
        Block block;
    };
    // Each block stops short of a field it needs; for example, "sizes cut short" declares two
    // pieces but holds only one size word.
    const Case cases[] = {
        {"empty", Block{}},
        {"two bytes", Block{}.Raw({'S', 'C'})},
        {"wrong signature", Block{}.Raw({'S', 'C', 'X', 0, 0})},
        {"signature only", Block{}.Raw({'S', 'C', 'G'})},
        {"sizes cut short", Block{}.Raw({'S', 'C', 'G', 2}).U32(1)},
        {"no marker byte", Block{}.Raw({'S', 'C', 'G', 1}).U32(1)},
        {"CRC table cut short", Block{}.Raw({'S', 'C', 'G', 1}).U32(1).Raw({18, 1, 2})},
        {"value byte missing", Block::Empty().Raw({148})},
        {"length cut short", Block::Empty().Raw({4, 1})},
        {"payload runs past the block", Block::Empty().Text(4, "Title").Raw({7, 10, 0, 'a'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.block);
        EXPECT_EQ(p.status, 14);
    }
}

TEST_F(HeaderParser, TitleBeforeADamagedRecordIsKept) {
    // The title parsed before the failure still captions the failure message.
    Parsed p(Block::Empty().Text(4, "My Tool").Raw({7, 10, 0}));
    EXPECT_EQ(p.status, 14);
    EXPECT_EQ(Str(p.header.Title), "My Tool");
}

TEST_F(HeaderParser, DigestText) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // The text is read as hex. Leading blanks, "+" and "0x" are passed over and leading zeros
    // don't count. Parsing stops at the first non-hex character, so "12g4" gives 0x12. Nine digits
    // saturate to 0xFFFFFFFF, and "-1" also gives 0xFFFFFFFF.
    const Case cases[] = {
        {"1a2b3c4d", 0x1A2B3C4D},
        {"1A2B3C4D", 0x1A2B3C4D},
        {"0x1a2B3c4D", 0x1A2B3C4D},
        {"  \t+DEADBEEF", 0xDEADBEEF},
        {"123456789", 0xFFFFFFFF},
        {"0000000012345678", 0x12345678},
        {"12g4", 0x12},
        {"", 0},
        {"-1", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zv::ParseDigestText(c.text), c.value);
        // A tag 12 record must leave the same value in PasswordDigest as the direct call.
        Parsed p(Block::Empty().Text(12, c.text));
        EXPECT_EQ(p.header.PasswordDigest, c.value);
    }
}

} // namespace
