/*
 * Reads bitmap resources of the program's own module from their bytes: FindBitmap locates one and
 * checks it with ReadBitmapLayout, PaletteFromBitmap copies its colour table into a logical
 * palette, and SetSideImage builds a device bitmap under gSideImagePalette for the side picture.
 * RealizeWindowPalette realises a palette for a window and restores the previous one.
 */
#include "wizard_bitmaps.h"

#include "bitmap_layout.h"
#include "resource_ids.h"

HPALETTE gSideImagePalette;

namespace {

constexpr WORD kPaletteVersion = 0x300;

// The bytes and layout of bitmap resource `number` of the program's own module.
const std::uint8_t* FindBitmap(unsigned number, DWORD* size, zv::BitmapLayout* layout) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(number), reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (!found) return nullptr;
    *size = SizeofResource(self, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(self, found)));
    // A failed lock and a rejected layout both give null, so callers test only the pointer.
    if (!bytes || !zv::ReadBitmapLayout(bytes, *size, layout)) return nullptr;
    return bytes;
}

} // namespace

HPALETTE PaletteFromBitmap(unsigned number) {
    DWORD size;
    zv::BitmapLayout layout;
    const std::uint8_t* bytes = FindBitmap(number, &size, &layout);
    if (!bytes || !layout.Colours) return nullptr;
    // Four bytes per palette entry plus the header words in front of the entries.
    auto* palette = static_cast<LOGPALETTE*>(HeapAlloc(GetProcessHeap(), 0, layout.Colours * 4 + 8));
    if (!palette) return nullptr;
    palette->palVersion = kPaletteVersion;
    palette->palNumEntries = static_cast<WORD>(layout.Colours);
    const std::uint8_t* table = bytes + layout.HeaderSize; // blue, green, red, reserved
    for (unsigned i = 0; i < layout.Colours; ++i)
        palette->palPalEntry[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    HPALETTE made = CreatePalette(palette);
    // CreatePalette copies the entries, so the buffer is freed at once.
    HeapFree(GetProcessHeap(), 0, palette);
    return made;
}

void RealizeWindowPalette(HWND window, HPALETTE palette) {
    if (!palette) return;
    HDC dc = GetDC(window);
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    // A nonzero count means system palette entries changed, so the window is repainted with the
    // new colours.
    if (RealizePalette(dc)) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
    // The old palette goes back as a background palette so the device context is released as it
    // was found.
    SelectPalette(dc, old, TRUE);
    RealizePalette(dc);
    ReleaseDC(window, dc);
}

void SetSideImage(HWND page) {
    DWORD size;
    zv::BitmapLayout layout;
    const std::uint8_t* bytes = FindBitmap(IDB_SIDE_IMAGE, &size, &layout);
    if (!bytes || !zv::PixelBitsFit(layout, size)) return;
    HDC dc = GetDC(page);
    HPALETTE old = nullptr;
    if (gSideImagePalette) {
        // Selected and realised before CreateDIBitmap so the image's colours are matched against
        // this palette.
        old = SelectPalette(dc, gSideImagePalette, FALSE);
        RealizePalette(dc);
    }
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
    HBITMAP image =
        CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, bytes + layout.BitsOffset, info, DIB_RGB_COLORS);
    HGDIOBJ previous = nullptr;
    if (image)
        previous = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(
            page, IDC_SIDE_IMAGE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    if (old) SelectPalette(dc, old, TRUE);
    ReleaseDC(page, dc);
    // The image handed to the control stays in use; only the one it replaced is deleted.
    if (previous) DeleteObject(previous);
}
