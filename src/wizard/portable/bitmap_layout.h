// The layout of a bitmap resource (an info header, its colour table, then the pixel bits; no file
// header), read with every part checked against the resource's size, so that a replaced bitmap
// with a lying header is refused instead of read past its end.
#pragma once
#include <cstdint>

namespace zv {

struct BitmapLayout {
    std::uint32_t HeaderSize;
    std::int32_t Width;
    std::int32_t Height; // negative for a top-down bitmap
    std::uint16_t BitCount;
    std::uint32_t Colours;    // entries of the colour table: 2^bit count up to 8 bits, else 0
    std::uint32_t BitsOffset; // where the pixel bits start
    std::uint32_t BitsSize;   // bytes of pixel bits an uncompressed bitmap of this size needs
};

// Reads the layout. The colour table is taken to hold 2^bit count entries for 1, 4 and 8 bits per
// pixel whatever the header's used-colours field says. False when the header or the colour table
// does not fit in `size` bytes.
bool ReadBitmapLayout(const std::uint8_t* bytes, std::uint32_t size, BitmapLayout* layout);

// True when the pixel bits of an uncompressed bitmap lie wholly inside the resource.
bool PixelBitsFit(const BitmapLayout& layout, std::uint32_t size);

} // namespace zv
