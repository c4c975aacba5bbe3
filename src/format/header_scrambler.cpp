/*
 * Scrambles a byte block in place and undoes it. Decoding rotates each byte left, then XORs it
 * with the mask and with a running key that steps up from keyStart and wraps after keyLast.
 * Encoding XORs first, then rotates the other way. Each call restarts the key, so pass a block in
 * one call.
 */
#include "header_scrambler.h"

namespace zv {
namespace {

inline std::uint8_t RotateLeft(std::uint8_t v, unsigned n) {
    n &= 7;
    return n ? static_cast<std::uint8_t>((v << n) | (v >> (8 - n))) : v;
}

inline std::uint8_t NextKey(std::uint8_t k, const HeaderScramblerKey& key) {
    return k == key.keyLast ? key.keyStart : static_cast<std::uint8_t>(k + 1);
}

} // namespace

void HeaderScramblerDecode(std::uint8_t* block, std::uint32_t length, const HeaderScramblerKey& key) {
    std::uint8_t k = key.keyStart;
    for (std::uint32_t i = 0; i < length; ++i) {
        block[i] = static_cast<std::uint8_t>(RotateLeft(block[i], key.rotation) ^ key.mask ^ k);
        k = NextKey(k, key);
    }
}

void HeaderScramblerEncode(std::uint8_t* block, std::uint32_t length, const HeaderScramblerKey& key) {
    std::uint8_t k = key.keyStart;
    for (std::uint32_t i = 0; i < length; ++i) {
        // A left rotation by 8 - rotation equals a right rotation by rotation: a rotation of 3
        // becomes a left turn of 5.
        block[i] = RotateLeft(static_cast<std::uint8_t>(block[i] ^ key.mask ^ k), 8 - (key.rotation & 7));
        k = NextKey(k, key);
    }
}

} // namespace zv
