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

// Four bytes a step for long runs (the staged pieces): row k holds the remainder of a byte followed
// by k zero bytes, so four lookups of one 32-bit word replace four dependent byte steps. 4 KiB.
struct Crc32WordTable {
    std::uint32_t rows[4][256];
};

// Fills the word table from the byte table.
void BuildCrc32WordTable(const Crc32Table& table, Crc32WordTable& words);

// The same register as Crc32Update, four bytes a step.
std::uint32_t Crc32UpdateWords(const Crc32WordTable& words, const std::uint8_t* bytes, std::uint32_t length,
                               std::uint32_t crc);

} // namespace zv
