/*
 * Reads a headerless bitmap's info header from raw little-endian bytes. It checks the header and
 * colour table against the resource size and, for uncompressed bitmaps, computes the pixel bytes
 * that PixelBitsFit then bounds.
 */
#include "bitmap_layout.h"

namespace zv {

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER
constexpr std::uint32_t kUncompressed = 0;    // BI_RGB

std::uint32_t Dword(const std::uint8_t* p) {
    // The cast keeps the top byte's shift unsigned, so it cannot run into the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

bool ReadBitmapLayout(const std::uint8_t* bytes, std::uint32_t size, BitmapLayout* layout) {
    if (!bytes || size < kInfoHeaderSize) return false;
    layout->HeaderSize = Dword(bytes);
    if (layout->HeaderSize < kInfoHeaderSize || layout->HeaderSize > size) return false;
    layout->Width = static_cast<std::int32_t>(Dword(bytes + 4));
    layout->Height = static_cast<std::int32_t>(Dword(bytes + 8));
    layout->BitCount = static_cast<std::uint16_t>(bytes[14] | bytes[15] << 8);
    layout->Colours = layout->BitCount <= 8 ? 1u << layout->BitCount : 0;
    // Done in 64 bits. An 8-bit bitmap with a 40-byte header gives 40 + 4 × 256 = 1064.
    const std::uint64_t bits = layout->HeaderSize + 4ull * layout->Colours;
    if (bits > size) return false;
    layout->BitsOffset = static_cast<std::uint32_t>(bits);
    layout->BitsSize = 0;
    // Here the result is still true, but BitsSize stays 0, which PixelBitsFit refuses.
    if (Dword(bytes + 16) != kUncompressed || layout->Width <= 0 || layout->BitCount == 0) return true;
    const std::uint64_t stride =
        ((static_cast<std::uint64_t>(layout->Width) * layout->BitCount + 31) / 32) * 4;
    const std::uint64_t rows =
        layout->Height < 0 ? -static_cast<std::int64_t>(layout->Height) : layout->Height;
    const std::uint64_t total = stride * rows;
    layout->BitsSize = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
    return true;
}

bool PixelBitsFit(const BitmapLayout& layout, std::uint32_t size) {
    // The subtraction comes only after the offset is known not to exceed size, so it cannot wrap.
    return layout.BitsSize && layout.BitsOffset <= size && layout.BitsSize <= size - layout.BitsOffset;
}

} // namespace zv
