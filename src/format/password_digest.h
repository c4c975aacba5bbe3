// Password protection of a package, the portable half: the digest that record 12 stores for the
// package password, and the piece cipher that zvpack applies to every piece and the stub undoes.
//
// Digest: the CRC-32 of the password's bytes, then each of its four bytes (least significant first)
// is widened to 32 bits, rotated by its own count (left for bytes 0 and 2, right for bytes 1 and 3),
// cut back to its low 8 bits, XORed with a one-byte mask; finally bytes 0/1 and 2/3 trade places.
// The widening loses the bits rotated out of the low byte: this is not an 8-bit rotation.
//
// Piece cipher: a key string as long as the password, byte j = password byte j XOR keyMask[j % 4].
// Deciphering byte i of a piece: rotate its 8 bits left by the header scrambler's rotation, XOR with
// the scrambler's mask, XOR with key byte (i % key length). The key restarts at 0 for every piece.
//
// Neither is cryptographically strong: the digest keeps under 32 bits of a CRC, and the cipher is a
// repeating-key XOR that known cabinet header bytes reveal. They are what the package format defines.
#pragma once
#include <cstdint>

#include "crc32.h"

namespace zv {

struct PasswordDigestKey {
    std::uint8_t rotation[4]; // per byte of the CRC, least significant first; 1..31
    std::uint8_t mask;        // XORed into every byte after the rotation
};

// The constants every package of this builder is written with. Bytes 0 and 2 rotate left, 1 and 3 right.
inline constexpr PasswordDigestKey kPasswordDigestKey = {{2, 1, 1, 3}, 0x5C};

// The four-byte mask of the key string. The per-byte rotation and mask are kHeaderScramblerKey's.
inline constexpr std::uint8_t kPieceCipherKeyMask[4] = {0x71, 0xC4, 0x2B, 0x9E};

// The mixing step alone: the digest of a text whose CRC-32 (complemented, as stored) is `crc`.
std::uint32_t MixPasswordDigest(std::uint32_t crc, const PasswordDigestKey& key = kPasswordDigestKey);

// The digest of `length` bytes of text (without a terminating zero) with an already built table.
std::uint32_t PasswordDigestOf(const Crc32Table& table, const std::uint8_t* text, std::uint32_t length);

// Fills `keyString` (length bytes) from the password's `length` bytes.
void BuildPieceKey(const std::uint8_t* text, std::uint32_t length, std::uint8_t* keyString);

// Undoes / applies the piece cipher in place on `length` bytes that start at byte `position` of the
// piece. A key of length 0 leaves only the rotation and the mask (the stub never deciphers with an
// empty password).
void PieceCipherDecode(std::uint8_t* bytes, std::uint32_t length, const std::uint8_t* keyString,
                       std::uint32_t keyLength, std::uint32_t position = 0);
void PieceCipherEncode(std::uint8_t* bytes, std::uint32_t length, const std::uint8_t* keyString,
                       std::uint32_t keyLength, std::uint32_t position = 0);

} // namespace zv
