// Deterministic test data: text-like bytes that compress well, and noise that does not.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace cabtest {

// Appends whole words chosen by a linear congruential generator until at least n bytes exist; the
// same n and seed always give the same bytes.
inline std::vector<std::uint8_t> TextLike(std::size_t n, unsigned seed) {
    static const char* words[] = {"cabinet ", "folder ", "block ",      "the ",   "of ",
                                  "deflate ", "window ", "\n",          "int ",   "return ",
                                  "{ ",       "} ",      "0x4D534346 ", "MSZIP ", "history "};
    std::vector<std::uint8_t> b;
    unsigned x = seed * 2654435761u + 1;
    while (b.size() < n) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 and up, because this generator's low bits repeat quickly.
        const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    // Drops the overshoot, so the last word may be cut short.
    b.resize(n);
    return b;
}

inline std::vector<std::uint8_t> Noise(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> b(n);
    unsigned x = seed + 7;
    for (auto& c : b) {
        // One xorshift step. A zero state stays zero, so the offset of 7 keeps seed 0 from giving
        // all-zero bytes.
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<std::uint8_t>(x);
    }
    return b;
}

} // namespace cabtest
