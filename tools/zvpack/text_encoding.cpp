// UTF-8 text as Windows wants it.
#include "text_encoding.h"

namespace zvpack {

bool Utf16Of(const std::string& text, std::vector<std::uint16_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int more = c < 0x80 ? 0 : c >> 5 == 6 ? 1 : c >> 4 == 14 ? 2 : c >> 3 == 30 ? 3 : -1;
        if (more < 0 || i + more >= text.size() + (more ? 0 : 1)) return false;
        std::uint32_t cp = more ? c & (0x3F >> more) : c;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = cp << 6 | (next & 0x3F);
        }
        i += 1 + more;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    out.push_back(0);
    return true;
}

bool IsNonAsciiUtf8(const std::string& text) {
    std::vector<std::uint16_t> wide;
    return Utf16Of(text, wide) && wide.size() != text.size() + 1;
}

} // namespace zvpack
