// The header block is scrambled position by position: every byte is rotated, XORed with a fixed mask
// and XORed with a running one-byte key that cycles through a fixed range of consecutive values.
// The stub decodes, zvpack encodes; both use the constants below and nothing else.
#pragma once
#include <cstdint>

namespace zv {

struct HeaderScramblerKey {
    std::uint8_t keyStart; // running key for the block's first byte
    std::uint8_t keyLast;  // the key goes back to keyStart after this value
    std::uint8_t rotation; // decoding rotates each byte left by this many bits (1..7)
    std::uint8_t mask;     // fixed XOR mask
};

// The constants every package of this builder is written with.
inline constexpr HeaderScramblerKey kHeaderScramblerKey = {0x3B, 0xD7, 3, 0xA5};

// Undoes the scrambling in place (stub side).
void HeaderScramblerDecode(std::uint8_t* block, std::uint32_t length,
                           const HeaderScramblerKey& key = kHeaderScramblerKey);
// Applies the scrambling in place (builder side); the exact inverse of the decoding.
void HeaderScramblerEncode(std::uint8_t* block, std::uint32_t length,
                           const HeaderScramblerKey& key = kHeaderScramblerKey);

} // namespace zv
