// Guards the reading of bitmap resources: where the colour table and the pixel bits lie for each
// bit count, and that a header whose tables or bits would run past the resource is refused (a
// replaced bitmap must not make the wizard read past it).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bitmap_layout.h"
#include "stub_resources.h"

namespace {

std::vector<std::uint8_t> Bitmap(int width, int height, int bits, unsigned tableEntries, unsigned pixelBytes,
                                 std::uint32_t usedColours = 0, std::uint32_t headerSize = 40) {
    std::vector<std::uint8_t> b(headerSize + 4 * tableEntries + pixelBytes);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, headerSize, 4);
    put(4, static_cast<std::uint32_t>(width), 4);
    put(8, static_cast<std::uint32_t>(height), 4);
    put(12, 1, 2);
    put(14, static_cast<std::uint32_t>(bits), 2);
    put(32, usedColours, 4);
    return b;
}

TEST(BitmapLayout, TablesAndBits) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        unsigned colours;
        std::uint32_t bitsOffset;
        bool bitsFit;
    } cases[] = {
        {"24 bits, no table", Bitmap(164, 314, 24, 0, 492 * 314), true, 0, 40, true},
        {"8 bits, 256 colours", Bitmap(180, 75, 8, 256, 180 * 75), true, 256, 1064, true},
        {"4 bits", Bitmap(16, 16, 4, 16, 8 * 16), true, 16, 104, true},
        {"1 bit", Bitmap(32, 2, 1, 2, 8), true, 2, 48, true},
        {"top-down 24 bits", Bitmap(4, -4, 24, 0, 48), true, 0, 40, true},
        {"larger header", Bitmap(4, 4, 24, 0, 48, 0, 108), true, 0, 108, true},
        // The header says 16 colours but the table is read as 256 entries: the bits then start
        // inside the pixels, and fit only when the resource is long enough.
        {"8 bits claiming 16 colours, short", Bitmap(16, 16, 8, 16, 256, 16), false, 0, 0, false},
        {"8 bits claiming 16 colours, long", Bitmap(64, 64, 8, 16, 64 * 64, 16), true, 256, 1064, false},
        {"pixels cut short", Bitmap(164, 314, 24, 0, 1000), true, 0, 40, false},
        {"no pixel bits at all", Bitmap(4, 4, 24, 0, 0, 0, 40), true, 0, 40, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        zv::BitmapLayout layout;
        ASSERT_EQ(zv::ReadBitmapLayout(k.bytes.data(), static_cast<std::uint32_t>(k.bytes.size()), &layout),
                  k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(layout.Colours, k.colours);
        EXPECT_EQ(layout.BitsOffset, k.bitsOffset);
        EXPECT_EQ(zv::PixelBitsFit(layout, static_cast<std::uint32_t>(k.bytes.size())), k.bitsFit);
    }
}

TEST(BitmapLayout, DamagedHeaders) {
    auto b = Bitmap(4, 4, 24, 0, 48);
    zv::BitmapLayout layout;
    EXPECT_FALSE(zv::ReadBitmapLayout(b.data(), 39, &layout));
    EXPECT_FALSE(zv::ReadBitmapLayout(nullptr, 0, &layout));
    b[0] = 12; // an old core header is not read
    EXPECT_FALSE(zv::ReadBitmapLayout(b.data(), static_cast<std::uint32_t>(b.size()), &layout));
    b[0] = 0xFF, b[1] = 0xFF; // a header longer than the resource
    EXPECT_FALSE(zv::ReadBitmapLayout(b.data(), static_cast<std::uint32_t>(b.size()), &layout));
    auto huge = Bitmap(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0);
    ASSERT_TRUE(zv::ReadBitmapLayout(huge.data(), static_cast<std::uint32_t>(huge.size()), &layout));
    EXPECT_FALSE(zv::PixelBitsFit(layout, static_cast<std::uint32_t>(huge.size())));
}

#ifdef ZV_STUB_PATH
// The stub's own pictures: a 24-bit side image without colour table and an 8-bit header image
// with a full table, each whole.
TEST(BitmapLayout, StubBitmaps) {
    const auto image = stub_resources::ReadFile(ZV_STUB_PATH);
    struct Case {
        const char* name;
        int width, height, bits;
        unsigned colours;
    } cases[] = {{"118", 164, 314, 24, 0}, {"132", 180, 75, 8, 256}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto b = stub_resources::Find(image, 2, k.name);
        zv::BitmapLayout layout;
        ASSERT_TRUE(zv::ReadBitmapLayout(b.data(), static_cast<std::uint32_t>(b.size()), &layout));
        EXPECT_EQ(layout.Width, k.width);
        EXPECT_EQ(layout.Height, k.height);
        EXPECT_EQ(layout.BitCount, k.bits);
        EXPECT_EQ(layout.Colours, k.colours);
        EXPECT_TRUE(zv::PixelBitsFit(layout, static_cast<std::uint32_t>(b.size())));
    }
}
#endif

} // namespace
