/*
 * Copies a format text into a bounded buffer and replaces each conversion with the next supplied
 * text, never reading variadic arguments. Once only the terminator's byte is left, put drops
 * characters, so any non-zero size ends with a terminated text.
 */
#include "fill_text.h"

namespace {

// Flags, width and precision between the percent sign and the conversion letter.
bool IsConversionModifier(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '.' || (c >= '0' && c <= '9') || c == 'l' ||
           c == 'h';
}

} // namespace

void FillText(char* output, std::uint32_t size, const char* format, const char* const* arguments,
              unsigned count) {
    // With size 0 there is no room even for the terminator.
    if (!size) return;
    std::uint32_t n = 0;
    unsigned next = 0;
    auto put = [&](char c) {
        if (n + 1 < size) output[n++] = c;
    };
    for (const char* p = format; *p;) {
        if (*p != '%') {
            put(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            put('%');
            ++p;
            continue;
        }
        // Skips flags, width, precision and l or h, so "%-8.2ld" reaches the 'd'.
        while (IsConversionModifier(*p))
            ++p;
        if (*p) ++p; // the conversion letter
        if (next < count)
            for (const char* a = arguments[next]; *a; ++a)
                put(*a);
        // Advances even past count, so every later conversion also writes nothing.
        ++next;
    }
    output[n] = 0;
}
