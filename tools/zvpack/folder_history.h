// The bytes of a folder that an LZ77 encoder may still refer back to: the last window's worth and all
// appended since, in one buffer that is slid down once per window of input, so memory stays a few
// windows whatever the folder's size. Positions count bytes from the folder start.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zvpack {

// How many bytes from a and b agree, at most `limit`; eight at a time (the first differing byte is the
// lowest set one of the difference on a little-endian host).
static_assert(std::endian::native == std::endian::little);
inline unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return static_cast<unsigned>(n + static_cast<unsigned>(__builtin_ctzll(x ^ y)) / 8);
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return static_cast<unsigned>(n);
}

class FolderHistory {
  public:
    // A window of 2^windowBits bytes; blocks of at most 32768 bytes are appended at a time.
    explicit FolderHistory(unsigned windowBits);
    // Adds the next bytes of the folder.
    void Append(const std::uint8_t* data, std::size_t size);
    // The byte at a folder position still held: at most a window (and a longest match) before End().
    const std::uint8_t* At(std::uint64_t pos) const { return buf_.data() + (pos - bufStart_); }
    // The folder position after the last byte appended.
    std::uint64_t End() const { return bufStart_ + buf_.size(); }

  private:
    std::size_t keep_;              // bytes kept when the buffer slides
    std::vector<std::uint8_t> buf_; // folder bytes from bufStart_ on
    std::uint64_t bufStart_ = 0;
    std::size_t capacity_;
};

} // namespace zvpack
