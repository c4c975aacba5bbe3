// UTF-8 text as Windows wants it.
#include "text_encoding.h"

#include "utf8_text.h"

namespace zvpack {

bool Utf16Of(const std::string& text, std::vector<std::uint16_t>& out) {
    // Never more units than bytes, and one for the terminating zero.
    std::vector<char16_t> units(text.size() + 1);
    const int n = zv::DecodeUtf8(text.data(), static_cast<int>(text.size()), units.data(),
                                 static_cast<int>(units.size()));
    if (n < 0) {
        out.clear();
        return false;
    }
    out.assign(units.begin(), units.begin() + n + 1);
    return true;
}

bool IsNonAsciiUtf8(const std::string& text) {
    std::vector<std::uint16_t> wide;
    return Utf16Of(text, wide) && wide.size() != text.size() + 1;
}

namespace {

// Windows-1252 from 0x80 to 0x9F; the rest of its upper half is Latin-1, the same values as Unicode.
// The five bytes the code page leaves unassigned keep their own values, as the system converts them.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, unsigned value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | value >> 6);
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | value >> 12);
        out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

} // namespace

std::string Utf8OfWindows1252(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
    }
    return out;
}

bool StoredNameAsUtf8(const std::string& name, bool flaggedUtf8, std::string& out) {
    if (!flaggedUtf8) {
        out = Utf8OfWindows1252(name);
        return true;
    }
    std::vector<std::uint16_t> wide;
    out = name;
    return Utf16Of(name, wide);
}

} // namespace zvpack
