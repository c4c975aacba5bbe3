// Font specifications: "size,face" texts such as "8,MS Shell Dlg", from the language file's [Fonts]
// section or the built-in string table.
#pragma once
#include <cstdint>

namespace zv {

// The face of a specification holds at most 49 characters; a face handed to the font system at
// most 31.
inline constexpr unsigned kSpecFaceSize = 50;
inline constexpr unsigned kFontFaceSize = 32;
// Sizes the wizard accepts; a specification outside them gets the default size, so that a damaged
// value (0, a negative number, 99999) still gives readable dialogs.
inline constexpr int kMinFontPoints = 1;
inline constexpr int kMaxFontPoints = 72;

// True when the byte starts a double-byte character in the system's code page.
using LeadBytePredicate = bool (*)(unsigned char c);

struct FontSpec {
    char Face[kSpecFaceSize];
    std::int16_t Size;
};

// Splits `text` at its first comma (a byte of a double-byte character is never taken for it): the
// size is the decimal number before the comma (leading blanks, an optional sign, then digits; no
// digits give 0), the face is everything after it, cut to 49 characters. Without a comma the whole
// text is the face and the size is `defaultSize`. A size outside kMinFontPoints..kMaxFontPoints
// becomes `defaultSize`. `isLeadByte` may be null (single-byte code page).
void ParseFontSpec(const char* text, std::int16_t defaultSize, LeadBytePredicate isLeadByte, FontSpec* spec);

// Copies at most `size` - 1 bytes of `text` into `out`, never ending inside a double-byte character.
void CopyTextCut(char* out, unsigned size, const char* text, LeadBytePredicate isLeadByte);

} // namespace zv
