// Guards the header scrambling: the builder's encoding and the stub's decoding are exact inverses
// for every byte value at every key position, and the key really varies with the position.
#include <gtest/gtest.h>

#include <vector>

#include "header_scrambler.h"

namespace {

TEST(HeaderScrambler, RoundTripsEveryByteAtEveryKeyPosition) {
    // 256 values at more positions than one key cycle holds.
    std::vector<std::uint8_t> block;
    for (int i = 0; i < 256 * 3; ++i)
        block.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
    const std::vector<std::uint8_t> original = block;
    zv::HeaderScramblerEncode(block.data(), static_cast<std::uint32_t>(block.size()));
    EXPECT_NE(block, original);
    zv::HeaderScramblerDecode(block.data(), static_cast<std::uint32_t>(block.size()));
    EXPECT_EQ(block, original);
}

TEST(HeaderScrambler, KeyCyclesThroughItsRange) {
    const zv::HeaderScramblerKey& key = zv::kHeaderScramblerKey;
    const unsigned cycle = key.keyLast - key.keyStart + 1u;
    std::vector<std::uint8_t> zeros(cycle * 2 + 1, 0);
    zv::HeaderScramblerEncode(zeros.data(), static_cast<std::uint32_t>(zeros.size()));
    // The same plain byte scrambles alike exactly one key cycle apart, and differently in between.
    EXPECT_EQ(zeros[0], zeros[cycle]);
    EXPECT_EQ(zeros[1], zeros[cycle + 1]);
    EXPECT_NE(zeros[0], zeros[1]);
}

} // namespace
