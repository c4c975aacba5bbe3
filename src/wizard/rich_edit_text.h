// Texts in the read-only rich-text boxes of the welcome and licence pages.
#pragma once
#include <windows.h>

// Streams `text` (zero-terminated) into rich-edit control `box` in the pieces the control asks for:
// as RTF when it begins exactly with "{\rtf1" (case counts), else as plain text. The box ends
// read-only, without a selection, scrolled to its start, and with the keyboard focus.
void ShowTextInRichEdit(HWND box, const char* text);

// Gives rich-edit control `id` of `page` a white background.
void SetRichEditWhite(HWND page, int id);
