#include "utf8_text.h"

namespace zv {
namespace {

// The smallest value each sequence length may carry: anything below it is an overlong form, which
// would let one character hide behind several spellings (a separator among them).
constexpr unsigned kSmallestOfLength[4] = {0, 0x80, 0x800, 0x10000};
constexpr unsigned kLargestCharacter = 0x10FFFF;
constexpr unsigned kFirstSurrogate = 0xD800, kLastSurrogate = 0xDFFF;

// The number of continuation bytes a lead byte announces, or -1 for a byte that leads nothing
// (a continuation byte 0x80-0xBF, or 0xF8-0xFF).
int ContinuationsAfter(unsigned lead) {
    if (lead < 0x80) return 0;
    if (lead < 0xC0) return -1;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    return -1;
}

} // namespace

int DecodeUtf8(const char* text, int length, char16_t* out, int capacity) {
    int units = 0;
    for (int i = 0; i < length;) {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        const int more = ContinuationsAfter(lead);
        if (more < 0 || more > length - i - 1) return UTF8_INVALID; // cut short by the text's end
        unsigned value = more ? lead & (0x3Fu >> more) : lead;
        for (int k = 1; k <= more; ++k) {
            const unsigned next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return UTF8_INVALID;
            value = value << 6 | (next & 0x3F);
        }
        if (value < kSmallestOfLength[more] || value > kLargestCharacter ||
            (value >= kFirstSurrogate && value <= kLastSurrogate))
            return UTF8_INVALID;
        i += 1 + more;
        // A value past U+FFFF takes a surrogate pair; the terminating zero needs one unit more.
        const int needed = value > 0xFFFF ? 2 : 1;
        if (units + needed >= capacity) return UTF8_NO_ROOM;
        if (needed == 2) {
            value -= 0x10000;
            out[units++] = static_cast<char16_t>(kFirstSurrogate + (value >> 10));
            out[units++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            out[units++] = static_cast<char16_t>(value);
        }
    }
    if (units >= capacity) return UTF8_NO_ROOM;
    out[units] = 0;
    return units;
}

} // namespace zv
