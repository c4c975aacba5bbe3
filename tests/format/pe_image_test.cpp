// Guards where the executable image ends: the section-table sum on a synthetic PE header, and the
// built stub, whose image must end exactly at the end of its file so that an appended package is
// found.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "pe_image.h"

namespace {

struct Bytes {
    std::vector<std::uint8_t> data;
    static bool ReadAt(void* context, std::uint32_t offset, void* buffer, std::uint32_t size) {
        const auto& d = static_cast<Bytes*>(context)->data;
        if (offset > d.size() || d.size() - offset < size) return false;
        std::memcpy(buffer, d.data() + offset, size);
        return true;
    }
    void PutU32(std::size_t at, std::uint32_t v) { std::memcpy(&data[at], &v, 4); }
    void PutU16(std::size_t at, std::uint16_t v) { std::memcpy(&data[at], &v, 2); }
};

// A PE header at 0x80 with an optional header of 224 bytes and the given sections.
Bytes SyntheticImage(std::uint32_t firstRawData, const std::vector<std::uint32_t>& rawSizes) {
    Bytes b;
    constexpr std::uint32_t pe = 0x80, optionalSize = 224;
    b.data.assign(pe + 24 + optionalSize + 40 * rawSizes.size(), 0);
    b.PutU32(60, pe);
    b.PutU16(pe + 4 + 2, static_cast<std::uint16_t>(rawSizes.size()));
    b.PutU16(pe + 4 + 16, optionalSize);
    std::uint32_t raw = firstRawData;
    for (std::size_t i = 0; i < rawSizes.size(); ++i) {
        const std::size_t section = pe + 24 + optionalSize + 40 * i;
        b.PutU32(section + 16, rawSizes[i]);
        b.PutU32(section + 20, rawSizes[i] ? raw : 0);
        raw += rawSizes[i];
    }
    return b;
}

TEST(ImageEnd, SectionTableSum) {
    Bytes image = SyntheticImage(4096, {73728, 8192, 8192, 184320});
    EXPECT_EQ(zv::ComputeImageEnd(Bytes::ReadAt, &image), 278528u);

    Bytes none = SyntheticImage(4096, {});
    EXPECT_EQ(zv::ComputeImageEnd(Bytes::ReadAt, &none), 0u);

    Bytes truncated = SyntheticImage(4096, {512, 512});
    truncated.data.resize(truncated.data.size() - 1);
    EXPECT_EQ(zv::ComputeImageEnd(Bytes::ReadAt, &truncated), 0u);
}

#ifdef ZV_STUB_PATH
TEST(ImageEnd, BuiltStubEndsAtItsFileSize) {
    std::ifstream in(ZV_STUB_PATH, std::ios::binary);
    ASSERT_TRUE(in) << ZV_STUB_PATH;
    Bytes stub{std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
    ASSERT_GT(stub.data.size(), 1024u);
    EXPECT_EQ(zv::ComputeImageEnd(Bytes::ReadAt, &stub), stub.data.size());
}
#endif

} // namespace
