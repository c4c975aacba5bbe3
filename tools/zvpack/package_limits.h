// What the stub can address: it counts bytes in 32 bits. zvpack build refuses a package beyond these
// limits, naming the limit, rather than write one that the stub would misread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

// The whole package file: the stub takes the low 32 bits of its own file's size.
inline constexpr std::uint64_t kMaxPackageBytes = 0xFFFFFFFFu;
// One piece: the cabinet reader moves in a staged piece with a signed 32-bit offset.
inline constexpr std::uint64_t kMaxPieceBytes = 0x7FFFFFFFu;
// The files of all pieces together: the free-space test sums their sizes in 32 bits.
inline constexpr std::uint64_t kMaxContentBytes = 0xFFFFFFFFu;

struct PackageSizes {
    std::uint64_t stub = 0;            // the stub's image
    std::uint64_t header = 0;          // the length word and the header block
    std::vector<std::uint64_t> pieces; // each piece, in package order
    std::uint64_t files = 0;           // the sizes of every file the pieces list
};

// Empty when the stub can read such a package; else why not, with the limit.
std::string SizeLimitProblem(const PackageSizes& sizes);

// The sizes of the files a cabinet lists, added up (0 for bytes that are no cabinet's).
std::uint64_t ListedFileBytes(const std::vector<std::uint8_t>& cabinet);

} // namespace zvpack
