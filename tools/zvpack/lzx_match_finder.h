// Match finders for the LZX encoder, over the history of one folder. Positions count bytes from the
// folder start.
//   TreeFinder: binary trees over 3-byte hashes; each search also inserts the position, so every
//     position of the folder is searched or skipped once, in order. It reports a match of every
//     length it finds, for the near-optimal parse of the best level.
//   ChainFinder: hash chains over 8-byte and 4-byte hashes and a table of the latest 3-byte ones;
//     inserting is cheap, so only the positions a greedy parse asks about are searched. It reports
//     the longest match, for the fast level.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "folder_history.h"

namespace zvpack::lzx {

struct Match {
    std::uint32_t length;
    std::uint32_t offset;
};

class TreeFinder {
  public:
    // Searches follow at most `depth` tree nodes and stop at a match of `niceLength` bytes.
    TreeFinder(const FolderHistory& history, unsigned windowBits, unsigned depth, unsigned niceLength);

    // Matches of 3 to maxLength bytes at `pos` with offsets up to window size - 3, each longer than
    // the one before, into `out` (room for kMaxResults); returns their count.
    static constexpr unsigned kMaxResults = 256;
    unsigned Find(std::uint64_t pos, unsigned maxLength, Match* out) {
        return Search<true, true>(pos, maxLength, out);
    }
    // Inserts `pos` without reporting matches.
    void Skip(std::uint64_t pos, unsigned maxLength) { Search<false, true>(pos, maxLength, nullptr); }
    // Reports matches without inserting `pos`: for positions whose following bytes are not all known
    // yet. A tree ordered by fewer bytes than its searches compare (niceLength) would mislead later
    // searches, so such positions are inserted later with Skip, once their bytes are there.
    unsigned Peek(std::uint64_t pos, unsigned maxLength, Match* out) {
        return Search<true, false>(pos, maxLength, out);
    }

  private:
    template <bool kReport, bool kInsert> unsigned Search(std::uint64_t pos, unsigned maxLength, Match* out);

    // 2^17 buckets: 2^20 measured no faster on binaries or source over several runs (one early run
    // suggested otherwise), for 3.5 MiB more table.
    static constexpr unsigned kHashBits = 17;

    const FolderHistory& history_;
    std::uint32_t windowMask_;
    std::uint32_t maxOffset_;
    unsigned depth_;
    unsigned nice_;
    std::vector<std::uint32_t> head_; // hash -> latest biased position
    std::vector<std::uint32_t> tree_; // biased position & windowMask_ -> (smaller, larger) child pair
};

class ChainFinder {
  public:
    // Searches follow at most `depth` links of the 8-byte chain and half as many of the 4-byte one, and
    // stop at a match of `niceLength` bytes.
    ChainFinder(const FolderHistory& history, unsigned windowBits, unsigned depth, unsigned niceLength);

    // Enters the positions before `pos` into the chains, as far as their bytes are known.
    void InsertUpTo(std::uint64_t pos);
    // The longest match of up to maxLength bytes at `pos` (entering the positions before it first), with
    // an offset up to window size - 3 and, among equals, the nearest; length 0 when there is none. The
    // 8-byte chain is searched first; only when it holds no match of 8 bytes or more, the 4-byte chain
    // (once a match of half `niceLength` is found there, only a quarter of its links more), and then,
    // for want of any longer match, the latest position with the same first 3 bytes if it lies within
    // kNearThree bytes.
    Match Find(std::uint64_t pos, unsigned maxLength);

  private:
    // 2^20 buckets (each chain): fewer chain steps spent on other 4-byte strings; 2^16 and 2^18 were slower
    // and packed larger on the mixed corpus, 2^22 no better.
    static constexpr unsigned kHashBits = 20;

    const FolderHistory& history_;
    std::uint32_t windowMask_;
    std::uint32_t maxOffset_;
    unsigned depth_;
    unsigned nice_;
    std::vector<std::uint32_t> head_; // hash -> latest biased position
    std::vector<std::uint32_t> prev_; // biased position & windowMask_ -> the one before in its chain
    std::uint64_t inserted_ = 0;      // positions before this one are in the chains
    // The same over the first eight bytes, entered once those are known.
    std::vector<std::uint32_t> longHead_;
    std::vector<std::uint32_t> longPrev_;
    std::uint64_t longInserted_ = 0;
    // Three-byte hash -> the latest biased position with it.
    static constexpr unsigned kHash3Bits = 14;
    static constexpr std::uint32_t kNearThree = 8192;
    std::vector<std::uint32_t> head3_;
};

} // namespace zvpack::lzx
