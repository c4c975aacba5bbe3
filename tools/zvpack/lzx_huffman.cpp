// Package-merge: each level's list holds the leaves merged with pairs ("packages") of the level below;
// the first 2(n - 1) items of the top level give each leaf as many code bits as times it appears.
// With at most 656 symbols and 16 levels the lists stay small enough to rebuild per frame.
#include "lzx_huffman.h"

#include <algorithm>
#include <vector>

namespace zvpack::lzx {

namespace {

struct Item {
    std::uint64_t weight;
    // >= 0: package of items `child` and `child + 1` of the level below; < 0: leaf ~child.
    std::int32_t child;
};

} // namespace

void BuildCodeLengths(const std::uint32_t* freq, unsigned count, unsigned maxLength, std::uint8_t* lengths) {
    std::vector<Item> leaves;
    for (unsigned s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (freq[s]) leaves.push_back({freq[s], ~static_cast<std::int32_t>(s)});
    }
    if (leaves.empty()) return;
    if (leaves.size() == 1) {
        const unsigned used = static_cast<unsigned>(~leaves[0].child);
        lengths[used] = 1;
        lengths[used == 0 ? 1 : 0] = 1;
        return;
    }
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const Item& a, const Item& b) { return a.weight < b.weight; });

    std::vector<std::vector<Item>> levels(maxLength);
    levels[maxLength - 1] = leaves;
    for (unsigned d = maxLength - 1; d-- > 0;) {
        const std::vector<Item>& below = levels[d + 1];
        std::vector<Item>& level = levels[d];
        level.reserve(leaves.size() + below.size() / 2);
        std::size_t li = 0, pi = 0;
        const std::size_t packages = below.size() / 2;
        while (li < leaves.size() || pi < packages) {
            const std::uint64_t pw =
                pi < packages ? below[2 * pi].weight + below[2 * pi + 1].weight : UINT64_MAX;
            if (li < leaves.size() && leaves[li].weight <= pw) {
                level.push_back(leaves[li++]);
            } else {
                level.push_back({pw, static_cast<std::int32_t>(2 * pi)});
                ++pi;
            }
        }
    }

    // Walk the chosen items; the stack holds (level, index) pairs.
    std::vector<std::pair<unsigned, std::int32_t>> stack;
    const std::size_t chosen = 2 * (leaves.size() - 1);
    for (std::size_t i = 0; i < chosen; ++i)
        stack.emplace_back(0u, static_cast<std::int32_t>(i));
    while (!stack.empty()) {
        const auto [d, index] = stack.back();
        stack.pop_back();
        const Item& item = levels[d][static_cast<std::size_t>(index)];
        if (item.child < 0) {
            ++lengths[~item.child];
        } else {
            stack.emplace_back(d + 1, item.child);
            stack.emplace_back(d + 1, item.child + 1);
        }
    }
}

void BuildCanonicalCodes(const std::uint8_t* lengths, unsigned count, std::uint16_t* codes) {
    unsigned perLength[17] = {};
    for (unsigned s = 0; s < count; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    unsigned next[17] = {};
    unsigned code = 0;
    for (unsigned n = 1; n <= 16; ++n) {
        code = (code + perLength[n - 1]) << 1;
        next[n] = code;
    }
    for (unsigned s = 0; s < count; ++s)
        codes[s] = lengths[s] ? static_cast<std::uint16_t>(next[lengths[s]]++) : 0;
}

} // namespace zvpack::lzx
