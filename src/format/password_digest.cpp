/*
 * Computes the digest stored for a package password and the piece cipher keyed by that password.
 * PasswordDigestOf runs CRC-32 over the text and passes the complemented value to
 * MixPasswordDigest. BuildPieceKey derives the key string that PieceCipherDecode and
 * PieceCipherEncode walk through ForEachKeyedByte, reusing the header scrambler's rotation and
 * mask for each byte. A byte range only round-trips when the encoder and decoder get the same key
 * string and the same position.
 */
#include "password_digest.h"

#include "header_scrambler.h"

namespace zv {
namespace {

inline std::uint8_t RotateByteLeft(std::uint8_t v, unsigned n) {
    n &= 7;
    return n ? static_cast<std::uint8_t>((v << n) | (v >> (8 - n))) : v;
}

inline std::uint32_t RotateLeft32(std::uint32_t v, unsigned n) {
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}

inline std::uint32_t RotateRight32(std::uint32_t v, unsigned n) {
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

// Runs `step` (byte, key byte) over the bytes, the key string starting at `position` of the piece.
template <typename Step>
void ForEachKeyedByte(std::uint8_t* bytes, std::uint32_t length, const std::uint8_t* keyString,
                      std::uint32_t keyLength, std::uint32_t position, Step step) {
    // Starting mid-piece keeps the key aligned: with a 5-byte key and position 12, the first byte
    // uses key byte 2. An empty key gives key byte 0 throughout.
    std::uint32_t j = keyLength ? position % keyLength : 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        bytes[i] = step(bytes[i], keyLength ? keyString[j] : std::uint8_t{0});
        if (keyLength && ++j == keyLength) j = 0;
    }
}

} // namespace

std::uint32_t MixPasswordDigest(std::uint32_t crc, const PasswordDigestKey& key) {
    std::uint8_t mixed[4];
    for (unsigned i = 0; i < 4; ++i) {
        // The byte is widened before rotating, so a left turn pushes high bits past bit 7 and a
        // right turn drops low bits. For example, 0x81 rotated left by 2 gives 0x204, and only
        // 0x04 survives the cut.
        const std::uint32_t wide = (crc >> (8 * i)) & 0xFF;
        const std::uint32_t rotated =
            (i % 2 == 0) ? RotateLeft32(wide, key.rotation[i]) : RotateRight32(wide, key.rotation[i]);
        mixed[i] = static_cast<std::uint8_t>((rotated & 0xFF) ^ key.mask);
    }
    // Bytes 0/1 and 2/3 trade places.
    return static_cast<std::uint32_t>(mixed[1]) | static_cast<std::uint32_t>(mixed[0]) << 8 |
           static_cast<std::uint32_t>(mixed[3]) << 16 | static_cast<std::uint32_t>(mixed[2]) << 24;
}

std::uint32_t PasswordDigestOf(const Crc32Table& table, const std::uint8_t* text, std::uint32_t length) {
    // The CRC starts at all ones and is complemented at the end, the usual CRC-32 convention,
    // which matches what MixPasswordDigest expects as stored.
    return MixPasswordDigest(~Crc32Update(table, text, length, 0xFFFFFFFFu));
}

void BuildPieceKey(const std::uint8_t* text, std::uint32_t length, std::uint8_t* keyString) {
    for (std::uint32_t j = 0; j < length; ++j)
        keyString[j] = static_cast<std::uint8_t>(text[j] ^ kPieceCipherKeyMask[j % 4]);
}

void PieceCipherDecode(std::uint8_t* bytes, std::uint32_t length, const std::uint8_t* keyString,
                       std::uint32_t keyLength, std::uint32_t position) {
    ForEachKeyedByte(bytes, length, keyString, keyLength, position, [](std::uint8_t x, std::uint8_t k) {
        const HeaderScramblerKey& s = kHeaderScramblerKey;
        return static_cast<std::uint8_t>(RotateByteLeft(x, s.rotation) ^ s.mask ^ k);
    });
}

void PieceCipherEncode(std::uint8_t* bytes, std::uint32_t length, const std::uint8_t* keyString,
                       std::uint32_t keyLength, std::uint32_t position) {
    ForEachKeyedByte(bytes, length, keyString, keyLength, position, [](std::uint8_t x, std::uint8_t k) {
        const HeaderScramblerKey& s = kHeaderScramblerKey;
        return RotateByteLeft(static_cast<std::uint8_t>(x ^ s.mask ^ k), 8 - (s.rotation & 7));
    });
}

} // namespace zv
