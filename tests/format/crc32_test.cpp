// Guards the CRC-32 that the pieces' table holds: the known check value, and the four-bytes-a-step
// form the stub uses while it stages pieces against the byte-at-a-time form, over every length's
// tail (0 to 3 bytes after the words), starts off a word boundary, and a run continued across calls
// as the staging buffer splits it.
#include <gtest/gtest.h>

#include <vector>

#include "crc32.h"

namespace {

std::uint32_t ByBytes(const zv::Crc32Table& table, const std::uint8_t* bytes, std::uint32_t n) {
    return ~zv::Crc32Update(table, bytes, n, 0xFFFFFFFFu);
}

std::uint32_t ByWords(const zv::Crc32WordTable& words, const std::uint8_t* bytes, std::uint32_t n) {
    return ~zv::Crc32UpdateWords(words, bytes, n, 0xFFFFFFFFu);
}

class Crc32 : public ::testing::Test {
  protected:
    void SetUp() override {
        zv::BuildCrc32Table(table);
        zv::BuildCrc32WordTable(table, words);
        std::uint32_t x = 14;
        for (auto& b : data) {
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 23);
        }
    }
    zv::Crc32Table table;
    zv::Crc32WordTable words;
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(1037);
};

TEST_F(Crc32, CheckValue) {
    const auto* text = reinterpret_cast<const std::uint8_t*>("123456789");
    EXPECT_EQ(ByBytes(table, text, 9), 0xCBF43926u);
    EXPECT_EQ(ByWords(words, text, 9), 0xCBF43926u);
    EXPECT_EQ(ByWords(words, text, 0), 0u);
}

TEST_F(Crc32, WordsEqualBytes) {
    struct Case {
        std::uint32_t start, length;
    };
    const Case cases[] = {{0, 1}, {0, 2},  {0, 3},  {0, 4},  {0, 5},    {0, 7},   {0, 8},
                          {1, 4}, {1, 13}, {2, 30}, {3, 31}, {3, 1000}, {0, 1037}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << ", length " << c.length);
        EXPECT_EQ(ByWords(words, data.data() + c.start, c.length),
                  ByBytes(table, data.data() + c.start, c.length));
    }
}

TEST_F(Crc32, ContinuedAcrossCalls) {
    const std::uint32_t whole = ByBytes(table, data.data(), 1037);
    for (std::uint32_t split : {1u, 3u, 4u, 517u, 1036u}) {
        SCOPED_TRACE(split);
        const std::uint32_t first = zv::Crc32UpdateWords(words, data.data(), split, 0xFFFFFFFFu);
        EXPECT_EQ(~zv::Crc32UpdateWords(words, data.data() + split, 1037 - split, first), whole);
    }
}

} // namespace
