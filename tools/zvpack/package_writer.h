// Writing a package: a copy of the stub, the length word, the scrambled header block and the pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

struct HeaderRecord {
    std::uint8_t tag;
    std::vector<std::uint8_t> payload; // tags with the high bit set: exactly one value byte
};

struct HeaderSpec {
    std::vector<HeaderRecord> records; // written in this order
    bool crcTable = true;              // write the CRC-32 table of the pieces
    bool integrityRecord = true;       // end the block with the CRC-32 of everything in front of it
    // Test hooks for damaged headers: the signature written in place of "SCG", and raw bytes
    // appended behind the records (before scrambling; the integrity record still comes last).
    std::string signature = "SCG";
    std::vector<std::uint8_t> rawTail;
};

// Adds a text record; false when the text is longer than a record can carry (65535 bytes).
bool AddTextRecord(HeaderSpec& spec, std::uint8_t tag, const std::string& text);
bool AddPayloadRecord(HeaderSpec& spec, std::uint8_t tag, const std::vector<std::uint8_t>& payload);
void AddByteRecord(HeaderSpec& spec, std::uint8_t tag, std::uint8_t value);

// The decoded header block for these pieces.
std::vector<std::uint8_t> BuildHeaderBlock(const HeaderSpec& spec,
                                           const std::vector<std::vector<std::uint8_t>>& pieces);

// The whole package file: stub, length word, scrambled header block, pieces.
std::vector<std::uint8_t> BuildPackage(const std::vector<std::uint8_t>& stub, const HeaderSpec& spec,
                                       const std::vector<std::vector<std::uint8_t>>& pieces);

// CRC-32 (reflected, polynomial 0xEDB88320) of a piece, as the header's CRC table stores it.
std::uint32_t PieceCrc32(const std::uint8_t* data, std::size_t size);
inline std::uint32_t PieceCrc32(const std::vector<std::uint8_t>& piece) {
    return PieceCrc32(piece.data(), piece.size());
}

} // namespace zvpack
