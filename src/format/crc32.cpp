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

} // namespace zv
