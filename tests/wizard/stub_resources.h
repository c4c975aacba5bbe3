// Reads resources out of a built PE executable (the stub): walks the resource directory of its
// resource section to the data of a type and a name or number, for tests that check the templates
// and bitmaps the stub really carries.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace stub_resources {

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
    if (at + 4 > d.size()) return 0;
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

inline std::uint16_t U16(const std::vector<std::uint8_t>& d, std::size_t at) {
    if (at + 2 > d.size()) return 0;
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

// A resource's bytes, or empty. `name` is a number (as text, "1005") or a name ("IDD_WIZ97SHEET").
inline std::vector<std::uint8_t> Find(const std::vector<std::uint8_t>& image, unsigned type,
                                      const std::string& name) {
    const std::uint32_t pe = U32(image, 0x3c);
    const unsigned sections = U16(image, pe + 6);
    const unsigned optional = U16(image, pe + 20);
    const std::uint32_t rsrcRva = U32(image, pe + 24 + 112); // data directory 2 of a PE32 optional header
    std::uint32_t rsrcFile = 0;
    auto toFile = [&](std::uint32_t rva) -> std::uint32_t {
        for (unsigned i = 0; i < sections; ++i) {
            const std::size_t s = pe + 24 + optional + 40 * i;
            const std::uint32_t va = U32(image, s + 12), rawSize = U32(image, s + 16),
                                raw = U32(image, s + 20);
            if (rva >= va && rva < va + rawSize) return raw + (rva - va);
        }
        return 0;
    };
    rsrcFile = toFile(rsrcRva);
    if (!rsrcFile) return {};
    // One level of the directory: the entry matching `id` (a number) or `text` (a name).
    auto entry = [&](std::uint32_t dir, bool byNumber, unsigned id,
                     const std::string& text) -> std::uint32_t {
        const unsigned named = U16(image, rsrcFile + dir + 12), ids = U16(image, rsrcFile + dir + 14);
        for (unsigned i = 0; i < named + ids; ++i) {
            const std::size_t e = rsrcFile + dir + 16 + 8 * i;
            const std::uint32_t key = U32(image, e), target = U32(image, e + 4);
            bool match;
            if (key & 0x80000000u) {
                const std::size_t s = rsrcFile + (key & 0x7fffffffu);
                std::string n;
                for (unsigned k = 0; k < U16(image, s); ++k)
                    n += static_cast<char>(U16(image, s + 2 + 2 * k));
                match = !byNumber && n == text;
            } else {
                match = byNumber && key == id;
            }
            if (match) return target;
        }
        return 0;
    };
    const bool number = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    std::uint32_t t = entry(0, true, type, "");
    if (!(t & 0x80000000u)) return {};
    std::uint32_t n = entry(t & 0x7fffffffu, number, number ? std::stoul(name) : 0, name);
    if (!(n & 0x80000000u)) return {};
    const std::uint32_t langDir = n & 0x7fffffffu;
    if (U16(image, rsrcFile + langDir + 12) + U16(image, rsrcFile + langDir + 14) == 0) return {};
    const std::uint32_t data = U32(image, rsrcFile + langDir + 16 + 4);
    const std::uint32_t rva = U32(image, rsrcFile + data), size = U32(image, rsrcFile + data + 4);
    const std::uint32_t at = toFile(rva);
    if (!at || at + size > image.size()) return {};
    return {image.begin() + at, image.begin() + at + size};
}

} // namespace stub_resources
