// Fuzzes MszipDecompress directly. The input is a series of data blocks of one folder, each a 2-byte
// little-endian length, a byte choosing the requested size, and the payload, decoded in turn into one
// history buffer as the reader would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mszip_decoder.h"

#include "fuzz_heap.h"

using fuzzheap::Allocate;
using fuzzheap::Release;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t max = CODEC_MAX_BLOCK, compressedSize = 0;
    void* handle = nullptr;
    if (MszipCreate(&max, Allocate, Release, &compressedSize, &handle) != CODEC_OK) return 0;
    // Exactly the buffer sizes the reader allocates, so that ASan sees any overrun.
    std::vector<std::uint8_t> history(max);
    while (size >= 3) {
        std::size_t length = data[0] | data[1] << 8;
        const std::uint32_t requested = data[2] == 0 ? max : data[2] * 131u;
        data += 3, size -= 3;
        if (length > size) length = size;
        std::vector<std::uint8_t> payload(data, data + length);
        std::uint32_t produced = requested;
        const CodecResult r = MszipDecompress(handle, payload.data(), static_cast<std::uint32_t>(length),
                                              history.data(), &produced);
        if (r == CODEC_OK && (produced > requested || produced > max)) __builtin_trap();
        data += length, size -= length;
    }
    MszipDestroy(handle);
    return 0;
}
