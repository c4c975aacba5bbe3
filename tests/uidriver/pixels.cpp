// pixels: screen capture, BMP files and colour statistics for uidriver.
#include "pixels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

RECT ScreenBounds() {
    RECT r;
    r.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    r.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    r.right = r.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    r.bottom = r.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return r;
}

bool CaptureScreen(const RECT& r, Image& image) {
    RECT screen = ScreenBounds();
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || r.left < screen.left || r.top < screen.top || r.right > screen.right ||
        r.bottom > screen.bottom)
        return false;
    // A top-down 32-bit section: each pixel is one little-endian word 0xXXRRGGBB.
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screenDc = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screenDc);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = section && bits;
    if (ok) {
        HGDIOBJ old = SelectObject(mem, section);
        ok = BitBlt(mem, 0, 0, w, h, screenDc, r.left, r.top, SRCCOPY) != 0;
        GdiFlush();
        SelectObject(mem, old);
    }
    if (ok) {
        image.width = w;
        image.height = h;
        const auto* words = static_cast<const uint32_t*>(bits);
        image.pixels.assign(words, words + (size_t)w * (size_t)h);
        for (uint32_t& p : image.pixels)
            p &= 0xFFFFFF;
    }
    if (section) DeleteObject(section);
    DeleteDC(mem);
    ReleaseDC(nullptr, screenDc);
    return ok;
}

bool SaveBmp(const Image& image, const std::string& path) {
    BITMAPINFOHEADER bi;
    std::memset(&bi, 0, sizeof bi);
    bi.biSize = sizeof bi;
    bi.biWidth = image.width;
    bi.biHeight = image.height; // bottom-up, as BMP files usually are
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    size_t stride = ((size_t)image.width * 3 + 3) & ~(size_t)3;
    std::vector<BYTE> bits(stride * (size_t)image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = bits.data() + stride * (size_t)(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.At(x, y);
            row[3 * x] = (BYTE)p;
            row[3 * x + 1] = (BYTE)(p >> 8);
            row[3 * x + 2] = (BYTE)(p >> 16);
        }
    }
    BITMAPFILEHEADER bf;
    std::memset(&bf, 0, sizeof bf);
    bf.bfType = 0x4D42; // "BM"
    bf.bfOffBits = sizeof bf + sizeof bi;
    bf.bfSize = bf.bfOffBits + (DWORD)bits.size();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(&bf, sizeof bf, 1, f) == 1 && std::fwrite(&bi, sizeof bi, 1, f) == 1 &&
              std::fwrite(bits.data(), 1, bits.size(), f) == bits.size();
    return std::fclose(f) == 0 && ok;
}

std::string ColourText(uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06x", (unsigned)(rgb & 0xFFFFFF));
    return buf;
}

bool ParseColour(const std::string& text, uint32_t& rgb) {
    std::string s = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (s.size() != 6) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v << 4 | (uint32_t)d;
    }
    rgb = v;
    return true;
}

std::vector<ColourCount> CountColours(const Image& image) {
    std::unordered_map<uint32_t, size_t> counts;
    for (uint32_t p : image.pixels)
        ++counts[p];
    std::vector<ColourCount> result;
    result.reserve(counts.size());
    for (const auto& [rgb, count] : counts)
        result.push_back({rgb, count});
    std::sort(result.begin(), result.end(), [](const ColourCount& a, const ColourCount& b) {
        return a.count != b.count ? a.count > b.count : a.rgb < b.rgb;
    });
    return result;
}
