// Dialog template byte work: replacing the font block of a dialog template copy (standard or
// extended form) with another face, character set and point size. No platform calls: the caller
// converts the face to UTF-16 and owns the buffer.
#pragma once
#include <cstdint>

namespace zv {

// Room a template copy keeps behind the resource's bytes for a longer font block.
inline constexpr std::uint32_t kTemplateSpareBytes = 64;
// A face name has at most 31 characters, so 32 UTF-16 units with its zero word.
inline constexpr unsigned kMaxFaceUnits = 32;

// A writable copy of one dialog template: `Size` bytes of template followed by spare room up to
// `Capacity` bytes. The rewrite updates `Size` to the template's new length.
struct DialogTemplateBuffer {
    std::uint8_t* Bytes;
    std::uint32_t Size;
    std::uint32_t Capacity;
};

// Where the parts of a template lie, read with every offset checked against its size.
struct TemplateLayout {
    bool Extended; // the word at offset 2 is 0xFFFF
    std::uint32_t Style;
    std::uint16_t ItemCount;
    std::uint32_t FontBlock;     // offset just after menu, class and title
    std::uint32_t FontBlockSize; // 0 when the style lacks DS_SETFONT
    std::uint32_t Items;         // offset of the first item (a multiple of 4)
};

// Reads the layout; false when the template is too short for its own fields.
bool ReadTemplateLayout(const std::uint8_t* bytes, std::uint32_t size, TemplateLayout* layout);

// Writes `face` (`units` UTF-16 units including the zero word, at most kMaxFaceUnits), `pointSize`
// and, in the extended form, `charSet` into the template's font block, setting DS_SETFONT and moving
// the items when the block changes length. Answers whether the template changed: an empty or
// damaged template, or one whose new length would not fit the buffer's capacity, is left alone.
bool RewriteTemplateFont(DialogTemplateBuffer* buffer, const std::uint16_t* face, unsigned units,
                         std::uint8_t charSet, std::int16_t pointSize);

} // namespace zv
