// Reading a package as the stub does: the image end from the section table, the length word, the
// scrambled header block, and the pieces behind it. Pure: works on the file's bytes in memory and
// prints nothing, so that the commands and the fuzzer share it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

struct PackageRecord {
    std::uint8_t tag;
    std::vector<std::uint8_t> payload; // tags with the high bit set: the one value byte
};

struct PackagePiece {
    std::uint64_t offset; // in the file
    std::uint32_t size;
    std::uint32_t crc; // as listed in the header; meaningful only with a CRC table
};

struct Package {
    std::uint32_t imageEnd = 0;
    std::uint32_t headerLength = 0;
    std::uint64_t piecesOffset = 0;
    std::uint64_t piecesEnd = 0;     // where the last piece ends, by the listed sizes
    std::vector<std::uint8_t> block; // the decoded header block
    bool crcTable = false;
    bool integrityRecord = false; // the block ends in an intact integrity record
    bool imageRecord = false;     // the block carries the stub image's CRC-32 and the image matches it
    std::vector<PackagePiece> pieces;
    std::vector<PackageRecord> records; // in stream order
    bool passwordProtected = false;     // record 12 is present
    std::uint32_t passwordDigest = 0;   // its text read as the stub reads it
    // The certificate table a signing tool appends (the image's security directory): 0 when unsigned.
    std::uint32_t certificateOffset = 0;
    std::uint32_t certificateSize = 0;
};

enum class PackageKind {
    kNotPackage, // no executable image with a package header behind it: search for cabinets instead
    kPackage,
    kDamaged, // a package header whose records cannot be read
};

// Reads the package in a file of `size` bytes. `problem` says why it is not a package or damaged.
// Pieces are not checked here: they may run past the end of the file (see PieceMissingBytes).
PackageKind ReadPackage(const std::uint8_t* data, std::uint64_t size, Package& package, std::string& problem);

// Where the executable image in `data` ends by its section table (0 when the headers are cut short).
std::uint32_t ImageEndOf(const std::uint8_t* data, std::uint64_t size);

// The CRC-32 of the executable image at the start of `data` as the stub checks it (zv::ImageCrc); 0 when
// the image cannot be read.
std::uint32_t StubImageCrc(const std::uint8_t* data, std::uint64_t size);

// How many bytes of the piece lie beyond the end of a file of `fileSize` bytes.
std::uint64_t PieceMissingBytes(const PackagePiece& piece, std::uint64_t fileSize);

// A CRC-32 or other 32-bit value as the commands print it: 0x and eight hexadecimal digits.
std::string Hex32(std::uint32_t v);

// The header tag's field name, e.g. "Title" for 4; "record N" for tags nothing reads.
std::string TagName(std::uint8_t tag);

} // namespace zvpack
