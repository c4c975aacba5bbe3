// Match finder for the LZX encoder: binary trees over 3-byte hashes in a window of 2^windowBits
// bytes. Each search also inserts the position, so every position of the folder is searched or
// skipped once, in order. Positions count bytes from the folder start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvpack::lzx {

struct Match {
    std::uint32_t length;
    std::uint32_t offset;
};

class MatchFinder {
  public:
    // Searches follow at most `depth` tree nodes and stop at a match of `niceLength` bytes.
    MatchFinder(unsigned windowBits, unsigned depth, unsigned niceLength);

    // Adds the next bytes of the folder to the history.
    void Append(const std::uint8_t* data, std::size_t size);
    // The byte at a folder position still held (the last window's worth, and all appended since).
    const std::uint8_t* At(std::uint64_t pos) const { return buf_.data() + (pos - bufStart_); }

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
    // Tree positions are folder positions plus this bias, so that 0 (an empty link) lies further back
    // than any offset allowed.
    static constexpr std::uint32_t kBias = 1u << 22;

    std::uint32_t windowMask_;
    std::uint32_t maxOffset_;
    unsigned depth_;
    unsigned nice_;
    std::vector<std::uint32_t> head_; // hash -> latest biased position
    std::vector<std::uint32_t> tree_; // biased position & windowMask_ -> (smaller, larger) child pair
    std::vector<std::uint8_t> buf_;   // history: folder bytes from bufStart_ on
    std::uint64_t bufStart_ = 0;
    std::size_t capacity_;
};

} // namespace zvpack::lzx
