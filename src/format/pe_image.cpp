/*
 * Reads a PE file through a caller-supplied positional reader to find where its section data ends,
 * then checksums the image up to that point. ComputeImageEnd follows the DOS header's pointer to
 * the PE header and then walks the section table. ImageCrc takes that end and streams the bytes
 * through CRC-32 in 1024-byte chunks. In each chunk it zeroes whatever part of the checksum and
 * security-directory fields the chunk covers.
 */
#include "pe_image.h"

namespace zv {
namespace {

inline std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t kDosHeaderSize = 64;
constexpr std::uint32_t kPeHeaderOffsetField = 60;
constexpr std::uint32_t kSignatureAndFileHeaderSize = 24; // "PE\0\0" + the 20-byte file header
constexpr std::uint32_t kSectionHeaderSize = 40;
// Offsets from the PE signature of the fields a signing tool rewrites (PE32 optional header).
constexpr std::uint32_t kCheckSumField = kSignatureAndFileHeaderSize + 64;
constexpr std::uint32_t kSecurityDirectoryField = kSignatureAndFileHeaderSize + 96 + 4 * 8;

} // namespace

std::uint32_t ComputeImageEnd(ReadAtFunction readAt, void* context) {
    std::uint8_t dos[kDosHeaderSize];
    if (!readAt(context, 0, dos, sizeof dos)) return 0;
    const std::uint32_t peOffset = U32(dos + kPeHeaderOffsetField);

    std::uint8_t fileHeader[kSignatureAndFileHeaderSize];
    if (!readAt(context, peOffset, fileHeader, sizeof fileHeader)) return 0;
    // NumberOfSections sits 2 bytes into the file header and SizeOfOptionalHeader 16 bytes in;
    // both come after the 4-byte signature.
    const std::uint16_t sections = U16(fileHeader + 4 + 2);
    const std::uint16_t optionalHeaderSize = U16(fileHeader + 4 + 16);

    std::uint32_t pos = peOffset + kSignatureAndFileHeaderSize + optionalHeaderSize;
    std::uint32_t end = 0;
    for (std::uint16_t i = 0; i < sections; ++i, pos += kSectionHeaderSize) {
        std::uint8_t section[kSectionHeaderSize];
        if (!readAt(context, pos, section, sizeof section)) return 0;
        if (i == 0) end = U32(section + 20); // PointerToRawData
        end += U32(section + 16);            // SizeOfRawData
    }
    return end;
}

bool ImageCrc(ReadAtFunction readAt, void* context, std::uint32_t imageEnd, const Crc32Table& table,
              std::uint32_t& crc) {
    std::uint8_t chunk[1024];
    if (!readAt(context, kPeHeaderOffsetField, chunk, 4)) return false;
    const std::uint32_t peOffset = U32(chunk);
    const std::uint32_t skippedAt[2] = {peOffset + kCheckSumField, peOffset + kSecurityDirectoryField};
    const std::uint32_t skippedSize[2] = {4, 8};
    crc = 0xFFFFFFFFu;
    for (std::uint32_t at = 0; at < imageEnd;) {
        const std::uint32_t n = imageEnd - at < sizeof chunk ? imageEnd - at : sizeof chunk;
        if (!readAt(context, at, chunk, n)) return false;
        for (int f = 0; f < 2; ++f)
            for (std::uint32_t k = 0; k < skippedSize[f]; ++k)
                if (skippedAt[f] + k - at < n) chunk[skippedAt[f] + k - at] = 0;
        crc = Crc32Update(table, chunk, n, crc);
        at += n;
    }
    crc = ~crc;
    return true;
}

} // namespace zv
