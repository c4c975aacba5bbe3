// What a page is to the frame (PageEntry), the shared window caption, and the page and button texts
// that come from the language file.
#pragma once
#include <windows.h>

#include <cstdint>

#include "page_list.h"

inline constexpr unsigned kPageTextSize = 260; // a title, subtitle or caption: at most 259 characters

struct PageEntry {
    std::uint32_t Style; // PAGE_STYLE_SIDE_IMAGE (page_list.h), or 0
    HINSTANCE Module;
    std::uint32_t Dialog;
    const char* Caption; // the shared WizardCaption
    DLGPROC Routine;
    char* Title;    // header title, or null; released by ReleasePageEntry
    char* Subtitle; // header subtitle, or null
};

// Fills `entry` for dialog `dialog`: its title and subtitle from the language file ([Dialog<n>]
// keys 0 and 1), and the caption, built on first use from the package title and [WizardButtons] 4.
void BuildPageEntry(PageEntry* entry, unsigned dialog, DLGPROC routine, std::uint32_t style);
// Releases the title and subtitle of an entry.
void ReleasePageEntry(PageEntry* entry);

// Replaces the dialog's control texts by its [Dialog<n>] keys; with `keepCaption` 0 the dialog's own
// caption too (key 0, when the key or the current caption is not empty).
void SetPageTexts(HWND dialog, unsigned number, int keepCaption);
// Back, Next and Cancel from [WizardButtons] 1, 2 and 3.
void SetButtonTexts(HWND frame);
// The frame routine: icons and button texts at initialisation, the side image's palette.
INT_PTR CALLBACK FrameRoutine(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);

// Fills `format` with the package title for its "%s" (an empty text without a title; further
// conversions write nothing) into `out` of `size` bytes.
void FormatWithTitle(char* out, unsigned size, const char* format);
