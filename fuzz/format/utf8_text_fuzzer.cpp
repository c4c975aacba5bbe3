// Fuzzes the strict UTF-8 decoding of flagged names: it never writes past the buffer, and whatever it
// accepts encodes back to exactly the bytes it was given (so no overlong form, surrogate or other
// second spelling of a character gets through).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utf8_text.h"

namespace {

// UTF-16 units (pairs well-formed, as the decoder writes them) back to UTF-8.
std::string Encode(const char16_t* units, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::uint32_t v = units[i];
        if (v >= 0xD800 && v <= 0xDBFF) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) std::abort();
            v = 0x10000 + ((v - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (v >= 0xDC00 && v <= 0xDFFF) {
            std::abort(); // a lone trail surrogate
        }
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | v >> 6);
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out += static_cast<char>(0xE0 | v >> 12);
            out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | v >> 18);
            out += static_cast<char>(0x80 | (v >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    // The first byte sets the buffer's room, so that running out of it is reached too.
    const int capacity = data[0] % 2 ? data[0] : static_cast<int>(size);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    char16_t* out = new char16_t[capacity ? capacity : 1];
    const int n = zv::DecodeUtf8(text, length, out, capacity);
    if (n >= 0) {
        if (n >= capacity || out[n] != 0) std::abort();
        if (Encode(out, n) != std::string(text, length)) std::abort();
    } else if (n != zv::UTF8_INVALID && n != zv::UTF8_NO_ROOM) {
        std::abort();
    }
    delete[] out;
    return 0;
}
