// CRC-32 (reflected, polynomial 0xEDB88320, register preset to 0xFFFFFFFF, result complemented), the
// checksum of zip and PNG files, with its 1 KiB table built on demand so that it does not outlive a
// checksum run in the stub.
#pragma once
#include <cstdint>

namespace zv {

struct Crc32Table {
    std::uint32_t entries[256];
};

// Fills the table: entry i is the remainder of byte value i.
void BuildCrc32Table(Crc32Table& table);

// The register after `bytes`; start the register at 0xFFFFFFFF and complement the end result.
std::uint32_t Crc32Update(const Crc32Table& table, const std::uint8_t* bytes, std::uint32_t length,
                          std::uint32_t crc);

} // namespace zv
