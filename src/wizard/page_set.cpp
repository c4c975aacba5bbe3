/*
 * Turns [Dialog<n>] sections of the language file into the frame's page entries and control texts.
 * BuildPageEntry gives each entry its own heap copies of title and subtitle, which
 * ReleasePageEntry frees, while every entry points at one caption built on first use and kept for
 * the process. SetPageTexts matches each child control's id against a key of the page's section,
 * so a control without a key keeps its template text. FrameRoutine sets the frame's icons and
 * button texts at initialisation and realises the side image's palette.
 */
#include "page_set.h"

#include "fill_text.h"
#include "resource_ids.h"
#include "run_state.h"
#include "texts.h"
#include "wizard_bitmaps.h"

namespace {

char* gWizardCaption; // built once per process, never released

constexpr unsigned kTitleKey = 0;
constexpr unsigned kSubtitleKey = 1;
constexpr unsigned kCaptionPartKey = 4;
constexpr unsigned kIconSize = 16;

// Dialog 102, for example, gives the section "Dialog102".
void SectionName(char* section, unsigned dialog) {
    wsprintfA(section, "Dialog%u", dialog);
}

// A heap copy of [section] `key`, or null when the key gives nothing or there is no memory.
char* CopyOfKey(const char* section, unsigned key) {
    char text[kPageTextSize];
    const unsigned n = ReadLanguageText(section, key, text, sizeof text);
    // A zero length means the key is absent or empty, so the entry's field stays null.
    if (!n) return nullptr;
    // One byte more than the length, for the terminator.
    auto* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n + 1));
    if (copy) lstrcpynA(copy, text, n + 1);
    return copy;
}

const char* WizardCaption() {
    // Later calls return the same buffer. After a failed allocation the pointer is still null, so
    // the next call tries again.
    if (gWizardCaption) return gWizardCaption;
    gWizardCaption = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kPageTextSize));
    if (!gWizardCaption) return nullptr;
    char part[kPageTextSize] = "";
    ReadLanguageText("WizardButtons", kCaptionPartKey, part, sizeof part);
    const char* title = gPackageHeader.Title;
    // A title "Demo" and a part "Setup" give "Demo - Setup". Without a title the part alone is the
    // caption.
    if (title) {
        const char* parts[] = {title, part};
        FillText(gWizardCaption, kPageTextSize, "%s - %s", parts, 2);
    } else {
        lstrcpynA(gWizardCaption, part, kPageTextSize);
    }
    return gWizardCaption;
}

} // namespace

void FormatWithTitle(char* out, unsigned size, const char* format) {
    // A null title becomes an empty text, so FillText always gets a string for "%s".
    const char* title = gPackageHeader.Title ? gPackageHeader.Title : "";
    FillText(out, size, format, &title, 1);
}

void BuildPageEntry(PageEntry* entry, unsigned dialog, DLGPROC routine, std::uint32_t style) {
    char section[16];
    SectionName(section, dialog);
    entry->Title = CopyOfKey(section, kTitleKey);
    entry->Subtitle = CopyOfKey(section, kSubtitleKey);
    // The entry borrows the shared caption and never owns it, which is why ReleasePageEntry leaves
    // it alone.
    entry->Caption = WizardCaption();
    entry->Style = style;
    entry->Module = gRunState.Module;
    entry->Dialog = dialog;
    entry->Routine = routine;
}

void ReleasePageEntry(PageEntry* entry) {
    if (entry->Title) HeapFree(GetProcessHeap(), 0, entry->Title);
    if (entry->Subtitle) HeapFree(GetProcessHeap(), 0, entry->Subtitle);
    // Nulling both pointers makes a second release of the same entry free nothing.
    entry->Title = entry->Subtitle = nullptr;
}

void SetPageTexts(HWND dialog, unsigned number, int keepCaption) {
    char section[16];
    SectionName(section, number);
    char text[kPageTextSize] = "";
    // Without key 0 the current caption is read back. The step below then rewrites the caption
    // unchanged, or skips it when the caption is empty.
    if (!ReadLanguageText(section, kTitleKey, text, sizeof text)) GetWindowTextA(dialog, text, sizeof text);
    if (!keepCaption && text[0]) SetWindowTextA(dialog, text);
    char* scratch = gRunState.ScratchText;
    // The shared RunState scratch buffer receives each control's text, keyed by the control id.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const unsigned id = static_cast<unsigned>(GetWindowLongA(child, GWL_ID));
        if (ReadLanguageText(section, id, scratch, kScratchTextSize)) SetWindowTextA(child, scratch);
    }
}

void SetButtonTexts(HWND frame) {
    const int buttons[] = {IDC_FRAME_BACK, IDC_FRAME_NEXT, IDC_FRAME_CANCEL};
    char text[kPageTextSize];
    // Keys 1, 2 and 3 map to buttons[0], [1] and [2]. A missing key keeps the template's text.
    for (unsigned key = 1; key <= 3; ++key)
        if (ReadLanguageText("WizardButtons", key, text, sizeof text))
            SetDlgItemTextA(frame, buttons[key - 1], text);
}

INT_PTR CALLBACK FrameRoutine(HWND frame, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        // The big icon at the system's size, the small one at 16 x 16.
        for (int small = 0; small < 2; ++small) {
            // Size 0 with LR_DEFAULTSIZE loads the big icon at the system's size.
            const int size = small ? kIconSize : 0;
            HANDLE icon = LoadImageA(gRunState.Module, MAKEINTRESOURCEA(IDI_PACKAGE), IMAGE_ICON, size, size,
                                     LR_DEFAULTSIZE);
            SendMessageA(frame, WM_SETICON, small ? ICON_SMALL : ICON_BIG, reinterpret_cast<LPARAM>(icon));
        }
        SetButtonTexts(frame);
        return 0;
    }
    case WM_PALETTECHANGED:
        // The frame caused this palette change itself, so it does not realise the palette again.
        if (reinterpret_cast<HWND>(wParam) == frame) return 0;
        [[fallthrough]];
    case WM_QUERYNEWPALETTE:
        RealizeWindowPalette(frame, gSideImagePalette);
        return 1;
    default:
        return 0;
    }
}
