// Match finders. Tree finder: each hash bucket is a binary search tree of earlier positions ordered by
// the bytes that follow them; a search walks it from the root while it re-links the tree so that the
// new position becomes the root. `smallerLen` and `largerLen` are the bytes known to agree with the
// nearest smaller and larger nodes seen, so comparisons resume where they left off.
#include "lzx_match_finder.h"

#include <algorithm>
#include <cstring>

#include "lzx_format.h"

namespace zvpack::lzx {

namespace {

// Positions in the trees and chains are folder positions plus this bias, so that 0 (an empty link) lies
// further back than any offset allowed.
constexpr std::uint32_t kBias = 1u << 22;

std::uint32_t Hash3(const std::uint8_t* p, unsigned bits) {
    return ((p[0] | p[1] << 8 | p[2] << 16) * 2654435761u) >> (32 - bits);
}

std::uint32_t Hash4(const std::uint8_t* p, unsigned bits) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - bits);
}

std::uint32_t Hash8(const std::uint8_t* p, unsigned bits) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

} // namespace

TreeFinder::TreeFinder(const FolderHistory& history, unsigned windowBits, unsigned depth, unsigned niceLength)
    : history_(history), windowMask_((1u << windowBits) - 1), maxOffset_((1u << windowBits) - 3),
      depth_(depth), nice_(niceLength), head_(std::size_t{1} << kHashBits, 0),
      tree_(std::size_t{2} << windowBits, 0) {}

template <bool kReport, bool kInsert>
unsigned TreeFinder::Search(std::uint64_t folderPos, unsigned maxLength, Match* out) {
    if (maxLength < 3) return 0;
    const std::uint8_t* cur = history_.At(folderPos);
    const auto pos = static_cast<std::uint32_t>(folderPos + kBias);
    const std::uint32_t hash = Hash3(cur, kHashBits);
    std::uint32_t candidate = head_[hash];
    if (kInsert) head_[hash] = pos;

    std::uint32_t* smallerLink = &tree_[2 * (pos & windowMask_)];
    std::uint32_t* largerLink = smallerLink + 1;
    unsigned smallerLen = 0, largerLen = 0, best = 2, found = 0;
    const unsigned nice = std::min(nice_, maxLength);
    for (unsigned steps = depth_;; --steps) {
        const std::uint32_t offset = pos - candidate;
        if (steps == 0 || offset > maxOffset_) {
            if (kInsert) *smallerLink = *largerLink = 0;
            break;
        }
        std::uint32_t* pair = &tree_[2 * (candidate & windowMask_)];
        const std::uint8_t* match = cur - offset;
        unsigned len = std::min(smallerLen, largerLen);
        if (match[len] == cur[len]) {
            while (++len < maxLength && match[len] == cur[len]) {
            }
            if (kReport && len > best) {
                best = len;
                out[found++] = {len, offset};
            }
            if (len >= nice) {
                // Equal as far as we may look: the new node takes over the old one's subtrees.
                if (kInsert) {
                    *smallerLink = pair[0];
                    *largerLink = pair[1];
                }
                break;
            }
        }
        if (match[len] < cur[len]) {
            if (kInsert) *smallerLink = candidate;
            smallerLink = pair + 1;
            candidate = *smallerLink;
            smallerLen = len;
        } else {
            if (kInsert) *largerLink = candidate;
            largerLink = pair;
            candidate = *largerLink;
            largerLen = len;
        }
    }
    return found;
}

template unsigned TreeFinder::Search<true, true>(std::uint64_t, unsigned, Match*);
template unsigned TreeFinder::Search<false, true>(std::uint64_t, unsigned, Match*);
template unsigned TreeFinder::Search<true, false>(std::uint64_t, unsigned, Match*);

ChainFinder::ChainFinder(const FolderHistory& history, unsigned windowBits, unsigned depth,
                         unsigned niceLength)
    : history_(history), windowMask_((1u << windowBits) - 1), maxOffset_((1u << windowBits) - 3),
      depth_(depth), nice_(niceLength), head_(std::size_t{1} << kHashBits, 0),
      prev_(std::size_t{1} << windowBits, 0), longHead_(std::size_t{1} << kHashBits, 0),
      longPrev_(std::size_t{1} << windowBits, 0), head3_(std::size_t{1} << kHash3Bits, 0) {}

void ChainFinder::InsertUpTo(std::uint64_t pos) {
    // Positions up to `pos` whose first `bytes` bytes are known.
    const auto known = [&](unsigned bytes) {
        return std::min(pos, history_.End() - std::min<std::uint64_t>(history_.End(), bytes - 1));
    };
    const auto link = [this](std::vector<std::uint32_t>& heads, std::vector<std::uint32_t>& prevs,
                             std::uint32_t hash, std::uint64_t p) {
        const auto biased = static_cast<std::uint32_t>(p + kBias);
        prevs[biased & windowMask_] = heads[hash];
        heads[hash] = biased;
        return biased;
    };
    for (const std::uint64_t end = known(4); inserted_ < end; ++inserted_) {
        const std::uint8_t* p = history_.At(inserted_);
        head3_[Hash3(p, kHash3Bits)] = link(head_, prev_, Hash4(p, kHashBits), inserted_);
    }
    for (const std::uint64_t end = known(8); longInserted_ < end; ++longInserted_)
        link(longHead_, longPrev_, Hash8(history_.At(longInserted_), kHashBits), longInserted_);
}

Match ChainFinder::Find(std::uint64_t folderPos, unsigned maxLength) {
    InsertUpTo(folderPos);
    Match best{0, 0};
    const std::uint8_t* cur = history_.At(folderPos);
    const auto pos = static_cast<std::uint32_t>(folderPos + kBias);
    const unsigned nice = std::min(nice_, maxLength);
    unsigned bestLen = 2;
    if (maxLength < 4) return best;
    // Long matches from the chain of the first eight bytes, which reaches further back for them than the
    // four-byte chain would in as many links.
    if (maxLength >= 8) {
        std::uint32_t candidate = longHead_[Hash8(cur, kHashBits)];
        for (unsigned steps = depth_; steps != 0; --steps) {
            const std::uint32_t offset = pos - candidate;
            if (offset > maxOffset_) break;
            const std::uint8_t* match = cur - offset;
            if (match[bestLen] == cur[bestLen]) {
                const unsigned len = CommonLength(match, cur, maxLength);
                if (len > bestLen) {
                    bestLen = len;
                    best = {len, offset};
                    if (len >= nice) return best;
                }
            }
            candidate = longPrev_[candidate & windowMask_];
        }
        if (bestLen >= 8) return best;
    }
    // Shorter ones, nearer by: half as many links of the four-byte chain.
    const unsigned shortDepth = depth_ / 2;
    std::uint32_t candidate = head_[Hash4(cur, kHashBits)];
    for (unsigned steps = shortDepth; steps != 0; --steps) {
        const std::uint32_t offset = pos - candidate;
        if (offset > maxOffset_) break;
        const std::uint8_t* match = cur - offset;
        // Only a candidate that agrees at the current best length can beat it.
        if (match[bestLen] == cur[bestLen] && match[0] == cur[0] && match[1] == cur[1]) {
            const unsigned len = 2 + CommonLength(match + 2, cur + 2, maxLength - 2);
            if (len > bestLen) {
                bestLen = len;
                best = {len, offset};
                if (len >= nice) break;
                // A good match found: look only a little further for a better one.
                if (len >= nice / 2 && steps > shortDepth / 4) steps = shortDepth / 4 + 1;
            }
        }
        candidate = prev_[candidate & windowMask_];
    }
    // Else the latest three-byte match, if it is near enough to be cheaper than its literals.
    if (bestLen < 3) {
        const std::uint32_t offset = pos - head3_[Hash3(cur, kHash3Bits)];
        if (offset <= kNearThree && offset <= maxOffset_) {
            const std::uint8_t* match = cur - offset;
            if (match[0] == cur[0] && match[1] == cur[1] && match[2] == cur[2]) best = {3, offset};
        }
    }
    return best;
}

} // namespace zvpack::lzx
