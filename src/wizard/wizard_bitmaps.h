// The wizard's pictures: palettes made from a bitmap resource's colour table, realised when the
// system asks, and the side image put into a page's picture control.
#pragma once
#include <windows.h>

// Made by the run sequence from bitmap 118 before the wizard; none for a bitmap of more than 8 bits
// per pixel (the program's own side image), and then every realisation does nothing.
extern HPALETTE gSideImagePalette;

// A palette of 2^bit count entries from bitmap resource `number`; null when the bitmap is missing,
// has more than 8 bits per pixel, or its colour table does not fit in the resource.
HPALETTE PaletteFromBitmap(unsigned number);
// Realises `palette` for `window` as its foreground palette and repaints the window when that
// changed the system palette. Nothing without a palette.
void RealizeWindowPalette(HWND window, HPALETTE palette);
// Puts bitmap 118, made under the side image's palette, into picture control 133 of `page`.
// Nothing when the bitmap is missing or its pixels do not fit in the resource.
void SetSideImage(HWND page);
