/*
 * Builds the reflected CRC-32 byte table and a four-row word table derived from it, and advances a
 * CRC register that the caller holds over a run of bytes. The caller presets the register and
 * complements the result; neither update function does either. The word path consumes whole 32-bit
 * words first and then finishes the remaining 0 to 3 bytes with byte steps.
 */
#include "crc32.h"

namespace zv {

void BuildCrc32Table(Crc32Table& table) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
        table.entries[i] = c;
    }
}

std::uint32_t Crc32Update(const Crc32Table& table, const std::uint8_t* bytes, std::uint32_t length,
                          std::uint32_t crc) {
    for (std::uint32_t i = 0; i < length; ++i)
        crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void BuildCrc32WordTable(const Crc32Table& table, Crc32WordTable& words) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = table.entries[i];
        words.rows[0][i] = c;
        for (int k = 1; k < 4; ++k) {
            // Row k is row k-1 pushed through one more zero byte: a zero byte leaves the index c &
            // 0xFF unchanged by the XOR, so only the table lookup and the shift remain.
            c = table.entries[c & 0xFF] ^ (c >> 8);
            words.rows[k][i] = c;
        }
    }
}

std::uint32_t Crc32UpdateWords(const Crc32WordTable& words, const std::uint8_t* bytes, std::uint32_t length,
                               std::uint32_t crc) {
    // The register is reflected: the word's first byte meets its lowest byte, which has the most
    // bytes still to pass and so takes the last row.
    for (; length >= 4; length -= 4, bytes += 4) {
        crc ^= bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
        crc = words.rows[3][crc & 0xFF] ^ words.rows[2][(crc >> 8) & 0xFF] ^
              words.rows[1][(crc >> 16) & 0xFF] ^ words.rows[0][crc >> 24];
    }
    // The 0 to 3 bytes left over take the plain byte step, for which rows[0] is a copy of the byte
    // table.
    for (; length; --length, ++bytes)
        crc = words.rows[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    return crc;
}

} // namespace zv
