// Fuzzes the LZX codec directly. The input's first byte chooses the window (2^15 to 2^21); then come
// the data blocks of a folder, each a 2-byte little-endian payload length (top bit set: reset the codec
// first, as at a folder switch), a 2-byte requested size (taken modulo 32769) and the payload. Payloads
// and output are held in buffers of exactly their size, so that ASan sees any read or write beyond.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lzx_decoder.h"

#include "fuzz_heap.h"

using fuzzheap::Allocate;
using fuzzheap::Release;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::uint32_t max = CODEC_MAX_BLOCK, compressedSize = 0;
    void* handle = nullptr;
    const CodecParameter window = {1u << (LZX_MIN_WINDOW_BITS + data[0] % 7), 0};
    if (LzxCreate(&max, window, Allocate, Release, &compressedSize, &handle) != CODEC_OK) return 0;
    ++data, --size;
    bool failed = false;
    while (size >= 4) {
        std::size_t length = data[0] | (data[1] & 0x7F) << 8;
        const bool reset = data[1] & 0x80;
        const std::uint32_t requested = (data[2] | data[3] << 8) % (CODEC_MAX_BLOCK + 1);
        data += 4, size -= 4;
        if (length > size) length = size;
        if (reset) {
            LzxReset(handle);
            failed = false;
        }
        // After a failure a folder is not decoded further: the reader stops until the next folder.
        if (!failed) {
            std::vector<std::uint8_t> payload(data, data + length), out(max);
            std::uint32_t produced = requested;
            const CodecResult r = LzxDecompress(handle, payload.data(), static_cast<std::uint32_t>(length),
                                                out.data(), &produced);
            if ((r == CODEC_OK && produced != requested) || (r != CODEC_OK && produced != 0))
                __builtin_trap();
            failed = r != CODEC_OK;
        }
        data += length, size -= length;
    }
    LzxDestroy(handle);
    return 0;
}
