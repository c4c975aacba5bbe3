// pixels: what the screen shows, read back for the GUI tests' painting checks. Everything is read
// from the screen (the desktop's device context), so a pixel is what a person would see there: a
// window covered by another one shows the other one.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The pixels of a screen rectangle, top row first, each 0x00RRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};

struct ColourCount {
    uint32_t rgb;
    size_t count;
};

// The screen's bounds (the whole virtual screen; Wine's virtual desktop under Xvfb).
RECT ScreenBounds();

// Reads the screen rectangle `r` (screen coordinates). Fails on an empty rectangle, one that is not
// wholly on the screen, or when the screen cannot be read.
bool CaptureScreen(const RECT& r, Image& image);

// Writes a 24-bit bottom-up BMP with a plain BITMAPINFOHEADER, which every image tool reads.
bool SaveBmp(const Image& image, const std::string& path);

// "rrggbb", lower case, the form the driver prints and accepts.
std::string ColourText(uint32_t rgb);

// Accepts "rrggbb" or "#rrggbb" in either case.
bool ParseColour(const std::string& text, uint32_t& rgb);

// Each colour of the image with its number of pixels: the most frequent first, ties by colour value.
std::vector<ColourCount> CountColours(const Image& image);
