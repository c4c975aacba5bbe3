#include "template_font.h"

#include <cstring>

namespace zv {

namespace {

constexpr std::uint32_t kSetFont = 0x40; // DS_SETFONT
constexpr std::uint32_t kStandardHeader = 18;
constexpr std::uint32_t kExtendedHeader = 26;
// Bytes of the font block before its face: the point size (standard form); point size, weight,
// italic and character set (extended form).
constexpr std::uint32_t kStandardFontFixed = 2;
constexpr std::uint32_t kExtendedFontFixed = 6;
constexpr std::uint32_t kExtendedCharSet = 5;

std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Dword(const std::uint8_t* p) {
    return Word(p) | static_cast<std::uint32_t>(Word(p + 2)) << 16;
}

void PutWord(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutDword(std::uint8_t* p, std::uint32_t v) {
    PutWord(p, static_cast<std::uint16_t>(v));
    PutWord(p + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t AlignFour(std::uint32_t offset) {
    return (offset + 3) & ~3u;
}

// Offset just past a zero-terminated UTF-16 text at `pos`, or 0 when it runs past `size`.
std::uint32_t SkipText(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t pos) {
    for (; pos + 2 <= size; pos += 2)
        if (Word(bytes + pos) == 0) return pos + 2;
    return 0;
}

// Offset past a menu, class or title field: 0xFFFF and a number, or a text; 0 when it runs past.
std::uint32_t SkipNameOrNumber(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t pos) {
    if (pos + 2 > size) return 0;
    if (Word(bytes + pos) == 0xFFFF) return pos + 4 <= size ? pos + 4 : 0;
    return SkipText(bytes, size, pos);
}

} // namespace

bool ReadTemplateLayout(const std::uint8_t* bytes, std::uint32_t size, TemplateLayout* layout) {
    if (!bytes || size < kStandardHeader) return false;
    const bool extended = Word(bytes + 2) == 0xFFFF;
    const std::uint32_t header = extended ? kExtendedHeader : kStandardHeader;
    if (size < header) return false;
    layout->Extended = extended;
    layout->Style = Dword(bytes + (extended ? 12 : 0));
    layout->ItemCount = Word(bytes + (extended ? 16 : 8));
    std::uint32_t pos = header;
    for (int field = 0; field < 3; ++field) // menu, class, title
        if (!(pos = SkipNameOrNumber(bytes, size, pos))) return false;
    layout->FontBlock = pos;
    layout->FontBlockSize = 0;
    if (layout->Style & kSetFont) {
        const std::uint32_t fixed = extended ? kExtendedFontFixed : kStandardFontFixed;
        const std::uint32_t end = SkipText(bytes, size, pos + fixed);
        if (!end) return false;
        layout->FontBlockSize = end - pos;
    }
    layout->Items = AlignFour(pos + layout->FontBlockSize);
    return true;
}

bool RewriteTemplateFont(DialogTemplateBuffer* buffer, const std::uint16_t* face, unsigned units,
                         std::uint8_t charSet, std::int16_t pointSize) {
    TemplateLayout layout;
    if (!buffer->Bytes || !buffer->Size || units == 0 || units > kMaxFaceUnits) return false;
    if (!ReadTemplateLayout(buffer->Bytes, buffer->Size, &layout)) return false;
    std::uint8_t* bytes = buffer->Bytes;
    const std::uint32_t fixed = layout.Extended ? kExtendedFontFixed : kStandardFontFixed;
    const std::uint32_t newBlock = fixed + 2 * units;
    const std::uint32_t newItems = AlignFour(layout.FontBlock + newBlock);
    // The items run to the template's end; a template without items ends after its font block.
    const std::uint32_t tail =
        layout.ItemCount && layout.Items < buffer->Size ? buffer->Size - layout.Items : 0;
    const std::uint32_t newSize = tail ? newItems + tail : layout.FontBlock + newBlock;
    if (newSize > buffer->Capacity || layout.FontBlock + newBlock > buffer->Capacity) return false;

    const std::uint32_t styleOffset = layout.Extended ? 12 : 0;
    PutDword(bytes + styleOffset, layout.Style | kSetFont);
    if (tail && newItems != layout.Items) std::memmove(bytes + newItems, bytes + layout.Items, tail);
    std::uint8_t* block = bytes + layout.FontBlock;
    for (unsigned i = 0; i < units; ++i)
        PutWord(block + fixed + 2 * i, face[i]);
    PutWord(block, static_cast<std::uint16_t>(pointSize));
    if (layout.Extended) {
        // A block made new here gets a normal weight and no italic; an old one keeps its own.
        if (!layout.FontBlockSize) std::memset(block + 2, 0, 3);
        block[kExtendedCharSet] = charSet;
    }
    // Alignment bytes between the new block and the items are zero, as the resource compiler leaves them.
    for (std::uint32_t p = layout.FontBlock + newBlock; p < newItems && p < buffer->Capacity && tail; ++p)
        bytes[p] = 0;
    buffer->Size = newSize;
    return true;
}

} // namespace zv
