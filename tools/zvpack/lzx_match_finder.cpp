// Binary-tree match finder. Each hash bucket is a binary search tree of earlier positions ordered by
// the bytes that follow them; a search walks it from the root while it re-links the tree so that the
// new position becomes the root. `smallerLen` and `largerLen` are the bytes known to agree with the
// nearest smaller and larger nodes seen, so comparisons resume where they left off.
#include "lzx_match_finder.h"

#include <algorithm>
#include <cstring>

#include "lzx_format.h"

namespace zvpack::lzx {

MatchFinder::MatchFinder(unsigned windowBits, unsigned depth, unsigned niceLength)
    : windowMask_((1u << windowBits) - 1), maxOffset_((1u << windowBits) - 3), depth_(depth),
      nice_(niceLength), head_(std::size_t{1} << kHashBits, 0), tree_(std::size_t{2} << windowBits, 0),
      // Two windows and a frame: history is slid down only once per window of input.
      capacity_((std::size_t{2} << windowBits) + kFrameSize) {
    buf_.reserve(capacity_);
}

void MatchFinder::Append(const std::uint8_t* data, std::size_t size) {
    if (buf_.size() + size > capacity_) {
        // A window of history, plus room for positions of the last frame still to be inserted.
        const std::size_t keep = std::size_t{windowMask_} + 1 + kMaxMatch;
        const std::size_t drop = buf_.size() - keep;
        std::memmove(buf_.data(), buf_.data() + drop, keep);
        buf_.resize(keep);
        bufStart_ += drop;
    }
    buf_.insert(buf_.end(), data, data + size);
}

template <bool kReport, bool kInsert>
unsigned MatchFinder::Search(std::uint64_t folderPos, unsigned maxLength, Match* out) {
    if (maxLength < 3) return 0;
    const std::uint8_t* cur = At(folderPos);
    const auto pos = static_cast<std::uint32_t>(folderPos + kBias);
    const std::uint32_t hash = ((cur[0] | cur[1] << 8 | cur[2] << 16) * 2654435761u) >> (32 - kHashBits);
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

template unsigned MatchFinder::Search<true, true>(std::uint64_t, unsigned, Match*);
template unsigned MatchFinder::Search<false, true>(std::uint64_t, unsigned, Match*);
template unsigned MatchFinder::Search<true, false>(std::uint64_t, unsigned, Match*);

} // namespace zvpack::lzx
