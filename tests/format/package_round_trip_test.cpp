// Guards that the package writer writes exactly what the stub reads: behind the image end come the
// length word, the scrambled block and the pieces; unscrambled and parsed, the block gives back
// every record, the piece sizes and CRCs, and the pieces lie at PiecesOffset.
#include <gtest/gtest.h>

#include <cstring>

#include "header_layout.h"
#include "header_scrambler.h"
#include "header_test_support.h"
#include "package_writer.h"

namespace {

std::uint32_t U32At(const std::vector<std::uint8_t>& d, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &d[at], 4);
    return v;
}

TEST(PackageRoundTrip, WriterAndParserAgree) {
    const std::vector<std::uint8_t> stub(3000, 0x90); // the reader only needs the image end
    const std::vector<std::vector<std::uint8_t>> pieces = {{'M', 'S', 'C', 'F', 1, 2, 3}, {9, 8, 7, 6}};
    zvpack::HeaderSpec spec;
    ASSERT_TRUE(zvpack::AddTextRecord(spec, zv::TAG_DESTINATION, "%1%\\App"));
    zvpack::AddByteRecord(spec, zv::TAG_ASK_DESTINATION, 1);
    ASSERT_TRUE(zvpack::AddTextRecord(spec, zv::TAG_TITLE, "My Tool"));
    ASSERT_TRUE(zvpack::AddTextRecord(spec, zv::TAG_COMMAND, "setup.exe"));
    ASSERT_TRUE(zvpack::AddTextRecord(spec, zv::TAG_LICENCE_TEXT, std::string(70000 / 2, 'L')));
    zvpack::AddByteRecord(spec, zv::TAG_SHOW_CODE, 3);

    const std::vector<std::uint8_t> package = zvpack::BuildPackage(stub, spec, pieces);
    const std::uint32_t imageEnd = static_cast<std::uint32_t>(stub.size());
    const std::uint32_t length = U32At(package, imageEnd);
    std::vector<std::uint8_t> block(package.begin() + imageEnd + 4, package.begin() + imageEnd + 4 + length);
    EXPECT_NE(std::memcmp(block.data(), "SCG", 3), 0); // scrambled on disk
    zv::HeaderScramblerDecode(block.data(), length);

    zvtest::Block decoded{block};
    zvtest::Parsed p(decoded);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(zvtest::Str(p.header.Title), "My Tool");
    EXPECT_EQ(zvtest::Str(p.header.Command), "setup.exe");
    EXPECT_EQ(zvtest::Str(p.header.Destination), "C:\\Program Files\\App");
    EXPECT_EQ(p.header.AskDestination, 1);
    EXPECT_EQ(p.header.ShowCode, 3u);
    EXPECT_EQ(std::strlen(p.header.LicenceText), 35000u);
    ASSERT_EQ(p.header.PieceCount, 2);
    ASSERT_NE(p.header.PieceCrcs, nullptr);

    std::size_t at = imageEnd + 4 + length; // PiecesOffset
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.header.PieceSizes[i], pieces[i].size());
        EXPECT_EQ(p.header.PieceCrcs[i], zvpack::PieceCrc32(pieces[i]));
        EXPECT_TRUE(std::equal(pieces[i].begin(), pieces[i].end(), package.begin() + at));
        at += pieces[i].size();
    }
    EXPECT_EQ(at, package.size());
}

TEST(PackageRoundTrip, PieceCrcIsTheStandardCrc32) {
    const std::string check = "123456789";
    EXPECT_EQ(zvpack::PieceCrc32({check.begin(), check.end()}), 0xCBF43926u);
    EXPECT_EQ(zvpack::PieceCrc32({}), 0u);
}

TEST(PackageRoundTrip, RecordsTooLongAreRefused) {
    zvpack::HeaderSpec spec;
    EXPECT_TRUE(zvpack::AddTextRecord(spec, zv::TAG_TITLE, std::string(65535, 't')));
    EXPECT_FALSE(zvpack::AddTextRecord(spec, zv::TAG_TITLE, std::string(65536, 't')));
    EXPECT_FALSE(zvpack::AddPayloadRecord(spec, zv::TAG_SHOW_CODE, {1})); // a byte record has no payload
}

} // namespace
