// Fuzzes the Quantum codec directly. The first byte picks the window bits (10 to 21); then come the data
// blocks of one folder, each a 2-byte little-endian length, a byte choosing the requested size (255
// resets the codec for a new folder instead, with no payload) and the payload. The output buffer is
// exactly the requested size and the window exactly 2^bits bytes, so that ASan sees any overrun.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "quantum_decoder.h"

#include "fuzz_heap.h"

using fuzzheap::Allocate;
using fuzzheap::Release;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const CodecParameter parameter = {QUANTUM_MIN_WINDOW_BITS + data[0] % 12, 1};
    ++data, --size;
    std::uint32_t max = CODEC_MAX_BLOCK, compressedSize = 0;
    void* handle = nullptr;
    if (QuantumCreate(&max, parameter, Allocate, Release, &compressedSize, &handle) != CODEC_OK) return 0;
    while (size >= 3) {
        std::size_t length = data[0] | data[1] << 8;
        const unsigned choice = data[2];
        data += 3, size -= 3;
        if (choice == 255) {
            if (QuantumReset(handle) != CODEC_OK) __builtin_trap();
            continue;
        }
        const std::uint32_t requested = choice == 0 ? max : choice * 131u;
        if (length > size) length = size;
        std::vector<std::uint8_t> payload(data, data + length);
        std::vector<std::uint8_t> out(requested);
        std::uint32_t outSize = requested;
        QuantumDecompress(handle, payload.data(), static_cast<std::uint32_t>(length), out.data(), &outSize);
        if (outSize != requested) __builtin_trap();
        data += length, size -= length;
    }
    if (QuantumDestroy(handle) != CODEC_OK) __builtin_trap();
    return 0;
}
