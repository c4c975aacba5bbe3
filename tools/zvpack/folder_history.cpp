#include "folder_history.h"

#include <cstring>

namespace zvpack {

namespace {

constexpr std::size_t kMaxBlock = 32768;
// Beyond the window, room for positions an encoder has still to enter into its match finder: less than
// a longest match of either format (LZX 257, Quantum 259 bytes).
constexpr std::size_t kTail = 512;

} // namespace

FolderHistory::FolderHistory(unsigned windowBits)
    : keep_((std::size_t{1} << windowBits) + kTail),
      // Two windows and a block: history is slid down only once per window of input.
      capacity_((std::size_t{2} << windowBits) + kMaxBlock) {
    buf_.reserve(capacity_);
}

void FolderHistory::Append(const std::uint8_t* data, std::size_t size) {
    if (buf_.size() + size > capacity_) {
        const std::size_t drop = buf_.size() - keep_;
        std::memmove(buf_.data(), buf_.data() + drop, keep_);
        buf_.resize(keep_);
        bufStart_ += drop;
    }
    buf_.insert(buf_.end(), data, data + size);
}

} // namespace zvpack
