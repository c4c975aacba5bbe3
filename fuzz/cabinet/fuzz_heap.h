// The allocation callbacks the codec fuzzers hand to the codecs: the plain heap, so that ASan sees
// every block the codec allocates and any use of it beyond its size.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace fuzzheap {

inline void* Allocate(std::uint32_t size) {
    return std::malloc(size);
}
inline void Release(void* block) {
    std::free(block);
}

} // namespace fuzzheap
