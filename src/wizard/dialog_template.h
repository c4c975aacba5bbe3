// Dialogs made from a copy of their template whose font was replaced first: the font comes from a
// font specification (language file [Fonts], else the string table) and its face is checked against
// the installed fonts.
#pragma once
#include <windows.h>

#include "font_spec.h"

// Font specifications.
inline constexpr unsigned kHeaderTitleFontSpec = 6001;
inline constexpr unsigned kDialogFontSpec = 6002;
inline constexpr unsigned kBigTitleFontSpec = 328;

// Character set of the wizard's fonts: Shift-JIS on a Japanese system, else the default.
BYTE WizardCharSet();
// True for a byte that starts a double-byte character in the system's code page.
bool IsSystemLeadByte(unsigned char c);

// Creates a modeless dialog from template `name` of the program's own executable with the dialog
// font of specification 6002; null when the template is missing or the dialog cannot be made.
HWND CreateDialogFromTemplate(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC procedure,
                              LPARAM parameter);
// One turn of a modeless dialog's loop: takes the thread's next message (waiting for one while none
// is queued) and gives it to the dialog's keyboard handling, or translates and dispatches it.
void HandleNextMessage(HWND dialog);

// Reads specification `number` (size 8 without a comma; an empty face is "MS SHELL DLG"); false
// when neither the language file nor the string table has it.
bool ReadFontSpec(unsigned number, zv::FontSpec* spec);

// The face to use for `face` (cut to 31 characters) in `charSet`: the installed face of that name,
// else the first face enumerated for the character set, else the default interface font's face.
// `out` holds zv::kFontFaceSize bytes and may be `face` itself.
void CheckFontFace(const char* face, BYTE charSet, char* out);

// The text of a font specification: [Fonts] `number` of the language file, else the built-in string
// (at most `size` - 1 characters); 0 when neither has it.
unsigned ReadFontSpecText(unsigned number, char* text, unsigned size);
