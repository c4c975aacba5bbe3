// Inline helpers the codecs share: the bit buffer's word, fixed-size copies through a register, the
// window copy of a match, the tag that marks a live codec handle, and the block size rule of the create
// calls. (ZV_ALWAYS_INLINE, for the fast loops' helpers, comes with cabinet_layout.h.)
//
// Compiled into the Win32 stub, which has no C runtime: fixed-size copies use __builtin_memcpy, which the
// compiler turns into plain loads and stores even under -fno-builtin.
#pragma once
#include <cstddef>
#include <cstdint>

#include "decompressor.h"

namespace cabinet_detail {

// The bit buffer of the MSZIP and LZX decoders: 64 bits on the host, 32 in the Win32 stub.
using BitWord = std::size_t;
constexpr unsigned kWordBits = sizeof(BitWord) * 8;
constexpr BitWord LowBits(unsigned n) {
    return (BitWord{1} << n) - 1;
}

// Copies kBytes bytes by loading them all before storing any: the two ranges may overlap.
template <unsigned kBytes> ZV_ALWAYS_INLINE void CopyBytes(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t v[kBytes];
    __builtin_memcpy(v, from, kBytes);
    __builtin_memcpy(to, v, kBytes);
}

// Copies a match of `length` bytes (2 or more) from `from`, which may lie before or after `out` in a
// window (LZX reads a source beyond the window end from its mirror). Nothing is written past the match:
// the bytes there are the oldest of the window and a later match may still copy them.
inline void CopyMatch(std::uint8_t* out, const std::uint8_t* from, unsigned length) {
    std::uint8_t* const end = out + length;
    const std::size_t apart =
        out > from ? static_cast<std::size_t>(out - from) : static_cast<std::size_t>(from - out);
    if (apart >= 8 && length >= 8) {
        // A forward 8-byte copy never loads a byte it has still to write when the two are 8 apart; the
        // last, overlapping load reads bytes already final.
        const std::ptrdiff_t delta = from - out;
        do {
            CopyBytes<8>(out, from);
            out += 8;
            from += 8;
        } while (end - out >= 8);
        if (out != end) CopyBytes<8>(end - 8, end - 8 + delta);
    } else if (apart >= length) {
        // Short and not overlapping (lengths are 2 to 7 here): two copies that may overlap each other.
        if (length >= 4) {
            CopyBytes<4>(out, from);
            CopyBytes<4>(end - 4, from + length - 4);
        } else {
            CopyBytes<2>(out, from);
            CopyBytes<2>(end - 2, from + length - 2);
        }
    } else if (out - from == 1) {
        memset(out, *from, length); // a run of one byte
    } else {
        while (out != end)
            *out++ = *from++;
    }
}

// A codec record starts with a tag of four letters ("MDIC" in memory for MSZIP), cleared when the codec
// is destroyed, so that a stale or foreign handle is refused with CODEC_BAD_HANDLE.
constexpr std::uint32_t CodecTag(char a, char b, char c, char d) {
    return static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b) << 8 |
           static_cast<std::uint8_t>(c) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}
// The codec record behind `handle`, or null when there is none or it carries another codec's tag.
template <class Codec> ZV_ALWAYS_INLINE Codec* TaggedCodec(void* handle, std::uint32_t tag) {
    auto* codec = static_cast<Codec*>(handle);
    return codec && codec->tag == tag ? codec : nullptr;
}

// MSZIP and Quantum take a maximum block size of 0, or one above the largest, as the largest.
ZV_ALWAYS_INLINE void ClampMaxBlock(std::uint32_t* maxBlock) {
    if (*maxBlock == 0 || *maxBlock > CODEC_MAX_BLOCK) *maxBlock = CODEC_MAX_BLOCK;
}

} // namespace cabinet_detail
