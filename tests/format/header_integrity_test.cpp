// Guards the header block's integrity record: the builder ends every block with the CRC-32 of what
// precedes it, and the parser refuses a block that does not match it with 14 before it uses any record,
// whichever byte was changed, while a block without the record (an older package) is read as before.
#include <gtest/gtest.h>

#include "header_layout.h"
#include "header_test_support.h"
#include "package_writer.h"

namespace {

using zvtest::Block;
using zvtest::Parsed;

class HeaderIntegrity : public ::testing::Test {
  protected:
    void SetUp() override { zvtest::gHandlerResults = {}; }
};

// A block as zvpack build writes it: two pieces with their CRC table, text, byte and blob records.
std::vector<std::uint8_t> BuiltBlock(bool integrityRecord) {
    zvpack::HeaderSpec spec;
    spec.integrityRecord = integrityRecord;
    zvpack::AddTextRecord(spec, zv::TAG_DESTINATION, "%1%\\Tool");
    zvpack::AddByteRecord(spec, zv::TAG_ASK_DESTINATION, 1);
    zvpack::AddTextRecord(spec, zv::TAG_TITLE, "My Tool");
    zvpack::AddPayloadRecord(spec, zv::TAG_LANGUAGE_FILE, {'S', 'Z', 'D', 'D', 1, 2, 3});
    zvpack::AddByteRecord(spec, zv::TAG_OPTION_FLAGS, 1);
    return zvpack::BuildHeaderBlock(spec, {{'M', 'S', 'C', 'F', 0, 0}, {'M', 'S', 'C', 'F', 1}});
}

zv::HeaderIntegrity Integrity(const std::vector<std::uint8_t>& block) {
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    return zv::CheckHeaderIntegrity(table, block.data(), static_cast<std::uint32_t>(block.size()), nullptr,
                                    nullptr);
}

// Nothing of the block was used: no text stored, no blob handed on.
void ExpectNoRecordUsed(const Parsed& p) {
    EXPECT_EQ(p.header.Title, nullptr);
    EXPECT_EQ(p.header.Destination, nullptr);
    EXPECT_EQ(p.header.OptionFlags, 0);
    EXPECT_EQ(zvtest::gHandlerResults.languageCalls, 0);
}

TEST_F(HeaderIntegrity, TheBuilderEndsTheBlockWithTheRecordAndTheParserPassesOverIt) {
    const std::vector<std::uint8_t> block = BuiltBlock(true);
    const std::size_t at = block.size() - zv::kHeaderCrcRecordSize;
    EXPECT_EQ(block[at], zv::TAG_HEADER_CRC);
    EXPECT_EQ(block[at + 1], 4);
    EXPECT_EQ(block[at + 2], 0);
    const std::uint32_t crc = zvpack::PieceCrc32(block.data(), at);
    EXPECT_EQ(block[at + 3] | block[at + 4] << 8 | block[at + 5] << 16 |
                  static_cast<std::uint32_t>(block[at + 6]) << 24,
              crc);
    EXPECT_EQ(Integrity(block), zv::HEADER_INTEGRITY_INTACT);

    Parsed p(Block{block});
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(zvtest::Str(p.header.Title), "My Tool");
    EXPECT_EQ(zvtest::Str(p.header.Destination), "C:\\Program Files\\Tool");
    EXPECT_EQ(p.header.AskDestination, 1);
    EXPECT_EQ(p.header.OptionFlags, 1);
    EXPECT_EQ(zvtest::gHandlerResults.languageCalls, 1);
}

TEST_F(HeaderIntegrity, AnyChangedByteGives14BeforeAnyRecordIsUsed) {
    // Every byte, the record's own among them, with each single bit flipped and with all bits flipped.
    const std::vector<std::uint8_t> good = BuiltBlock(true);
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (int mask : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
            std::vector<std::uint8_t> bad = good;
            bad[i] ^= static_cast<std::uint8_t>(mask);
            SCOPED_TRACE("byte " + std::to_string(i) + " ^ " + std::to_string(mask));
            zvtest::gHandlerResults = {};
            Parsed p(Block{bad});
            EXPECT_EQ(p.status, 14);
            ExpectNoRecordUsed(p);
        }
    }
}

TEST_F(HeaderIntegrity, RecordFramingAndPlace) {
    const std::vector<std::uint8_t> good = BuiltBlock(true);
    const std::size_t at = good.size() - zv::kHeaderCrcRecordSize;
    auto withTag = [&](std::uint8_t tag) {
        std::vector<std::uint8_t> b = good;
        b[at] = tag;
        return b;
    };
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.end() - n); };
    std::vector<std::uint8_t> followed = good;
    followed.insert(followed.end(), {zv::TAG_SHOW_CODE, 1});
    std::vector<std::uint8_t> longer = good; // length 5: the CRC and one byte more
    longer[at + 1] = 5;
    longer.push_back(0);
    // A record of tag 127 inside an older block, which the builder never wrote there.
    const Block stray = Block::Empty().Text(zv::TAG_HEADER_CRC, "abcd").Text(zv::TAG_TITLE, "T");

    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        zv::HeaderIntegrity integrity;
    };
    const Case cases[] = {
        // The record's tag turned into a title, a destination, a command or an unknown tag, the CRC
        // still matching: four bytes of CRC would otherwise become the caption, the target or the
        // command.
        {"tag turned into Title", withTag(zv::TAG_TITLE), zv::HEADER_INTEGRITY_DAMAGED},
        {"tag turned into Destination", withTag(zv::TAG_DESTINATION), zv::HEADER_INTEGRITY_DAMAGED},
        {"tag turned into Command", withTag(zv::TAG_COMMAND), zv::HEADER_INTEGRITY_DAMAGED},
        {"tag turned into an unknown one", withTag(0x42), zv::HEADER_INTEGRITY_DAMAGED},
        {"a record behind it", followed, zv::HEADER_INTEGRITY_DAMAGED},
        {"payload longer than the CRC", longer, zv::HEADER_INTEGRITY_DAMAGED},
        {"block one byte short", cut(1), zv::HEADER_INTEGRITY_DAMAGED},
        {"block four bytes short", cut(4), zv::HEADER_INTEGRITY_DAMAGED},
        {"stray record of its tag", stray.bytes, zv::HEADER_INTEGRITY_DAMAGED},
        // Without the record: an older block, one whose last record carries four bytes, the smallest.
        {"older block", BuiltBlock(false), zv::HEADER_INTEGRITY_ABSENT},
        {"older block ending in four bytes", Block::Empty().Text(zv::TAG_TITLE, "abcd").bytes,
         zv::HEADER_INTEGRITY_ABSENT},
        {"signature, no pieces, no records", Block::Empty().bytes, zv::HEADER_INTEGRITY_ABSENT},
        {"whole record cut away", cut(zv::kHeaderCrcRecordSize), zv::HEADER_INTEGRITY_ABSENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Integrity(c.block), c.integrity);
        if (c.integrity != zv::HEADER_INTEGRITY_DAMAGED) continue;
        zvtest::gHandlerResults = {};
        Parsed p(Block{c.block});
        EXPECT_EQ(p.status, 14);
        ExpectNoRecordUsed(p);
    }
}

TEST_F(HeaderIntegrity, BlocksWithoutTheRecordAreReadAsBefore) {
    Parsed older(Block{BuiltBlock(false)});
    EXPECT_EQ(older.status, 0);
    EXPECT_EQ(zvtest::Str(older.header.Title), "My Tool");

    // A damaged older block keeps the records in front of the damage, as it always did.
    Parsed damaged(Block::Empty().Text(zv::TAG_TITLE, "My Tool").Raw({zv::TAG_COMMAND, 10, 0}));
    EXPECT_EQ(damaged.status, 14);
    EXPECT_EQ(zvtest::Str(damaged.header.Title), "My Tool");

    // A record running past the block, written before the integrity record, is covered by it: the block
    // is as it was written, so the records in front of the fault are used as before.
    zvpack::HeaderSpec spec;
    zvpack::AddTextRecord(spec, zv::TAG_TITLE, "My Tool");
    spec.rawTail = {zv::TAG_COMMAND, 9, 0, 'A'};
    Parsed covered(Block{zvpack::BuildHeaderBlock(spec, {})});
    EXPECT_EQ(covered.status, 14);
    EXPECT_EQ(zvtest::Str(covered.header.Title), "My Tool");
}

} // namespace
