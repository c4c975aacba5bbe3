/*
 * Parses "size,face" specifications and copies text without splitting double-byte characters. The
 * lead-byte predicate makes every loop step over a trail byte as part of its pair.
 */
#include "font_spec.h"

namespace zv {

namespace {

// The number at the start of `p` (blanks, sign, digits), held within a range that cannot overflow.
int ReadLeadingNumber(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (value < 100000) value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

} // namespace

void CopyTextCut(char* out, unsigned size, const char* text, LeadBytePredicate isLeadByte) {
    unsigned n = 0;
    while (text[n] && n + 1 < size) {
        const bool pair = isLeadByte && isLeadByte(static_cast<unsigned char>(text[n])) && text[n + 1];
        // A pair needs two bytes plus the terminator. With size 4 and "ab" followed by a pair, n =
        // 2 and 2 + 2 >= 4, so the copy ends as "ab".
        if (pair && n + 2 >= size) break;
        if (pair) {
            out[n] = text[n];
            ++n;
        }
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

void ParseFontSpec(const char* text, std::int16_t defaultSize, LeadBytePredicate isLeadByte, FontSpec* spec) {
    const char* comma = nullptr;
    for (const char* p = text; *p; ++p) {
        // Skipping the trail byte keeps a trail byte equal to ',' from being taken for the
        // separator.
        if (isLeadByte && isLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
            ++p;
            continue;
        }
        if (*p == ',') {
            comma = p;
            break;
        }
    }
    int size = defaultSize;
    const char* face = text;
    if (comma) {
        size = ReadLeadingNumber(text, comma);
        face = comma + 1;
    }
    // "0,Arial" or "99999,Arial" both fall back to defaultSize.
    if (size < kMinFontPoints || size > kMaxFontPoints) size = defaultSize;
    spec->Size = static_cast<std::int16_t>(size);
    CopyTextCut(spec->Face, kSpecFaceSize, face, isLeadByte);
}

} // namespace zv
