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

} // namespace

std::uint32_t ComputeImageEnd(ReadAtFunction readAt, void* context) {
    std::uint8_t dos[kDosHeaderSize];
    if (!readAt(context, 0, dos, sizeof dos)) return 0;
    const std::uint32_t peOffset = U32(dos + kPeHeaderOffsetField);

    std::uint8_t fileHeader[kSignatureAndFileHeaderSize];
    if (!readAt(context, peOffset, fileHeader, sizeof fileHeader)) return 0;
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

} // namespace zv
