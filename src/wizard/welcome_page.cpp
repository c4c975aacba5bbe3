// The welcome page: a side-image page whose read-only rich-text box shows the package's welcome text
// (plain or RTF), or else a default welcome: a bold heading and a body from the language file, both
// with the package title. Next is its only way on; Back is never enabled.
#include <richedit.h>

#include "dialog_template.h"
#include "frame_protocol.h"
#include "resource_ids.h"
#include "rich_edit_text.h"
#include "run_state.h"
#include "texts.h"
#include "wizard_bitmaps.h"
#include "wizard_pages.h"

namespace {

// Posted by the page to itself at every activation: it arrives after the frame has set its own focus,
// so the page opens with Next focused.
constexpr WPARAM kFocusNextCommand = 6;
constexpr unsigned kHeadingKey = 100;
constexpr unsigned kBodyKey = 101;
constexpr std::int16_t kHeadingPoints = 12;
constexpr LONG kTwipsPerPoint = 20;

// [Dialog1000] `key` with the package title put in for "%s"; empty without a language file.
void ReadWelcomeText(unsigned key, char* out) {
    char format[kPageTextSize] = "";
    ReadLanguageText("Dialog1000", key, format, sizeof format);
    FormatWithTitle(out, kPageTextSize, format);
}

} // namespace

void ComposeDefaultWelcome(HWND box) {
    // The heading: bold, in the face and size of specification 328 (12 points without a comma).
    CHARFORMATA heading{};
    heading.cbSize = sizeof heading;
    heading.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD;
    heading.dwEffects = CFE_BOLD | CFE_AUTOCOLOR;
    heading.bCharSet = WizardCharSet();
    char text[kPageTextSize];
    if (!ReadFontSpecText(kBigTitleFontSpec, text, sizeof text)) text[0] = 0;
    zv::FontSpec spec;
    zv::ParseFontSpec(text, kHeadingPoints, IsSystemLeadByte, &spec);
    heading.yHeight = spec.Size * kTwipsPerPoint;
    CheckFontFace(spec.Face, heading.bCharSet, heading.szFaceName);
    // The body becomes the whole text, the insertion point its start; heading and a blank line go
    // in front of it there.
    ReadWelcomeText(kBodyKey, text);
    SetWindowTextA(box, text);
    SendMessageA(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&heading));
    ReadWelcomeText(kHeadingKey, text);
    SendMessageA(box, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(box, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("\n\n"));
}

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND box = GetDlgItem(page, IDC_WELCOME_TEXT);
        SetRichEditWhite(page, IDC_WELCOME_TEXT);
        if (gPackageHeader.WelcomeText)
            ShowTextInRichEdit(box, gPackageHeader.WelcomeText);
        else
            ComposeDefaultWelcome(box);
        SetSideImage(page);
        SetPageTexts(page, IDD_WELCOME, 1);
        return 1;
    }
    case WM_NOTIFY:
        return AnswerNextPageNotice(page, reinterpret_cast<PageNotice*>(lParam), false, kFocusNextCommand);
    case WM_COMMAND:
        if (wParam == kFocusNextCommand) {
            // Focusing the page selects the whole text (the dialog manager's way with edits), which
            // scrolls a long text to its end: back to the start before Next takes the focus.
            SendDlgItemMessageA(page, IDC_WELCOME_TEXT, EM_SETSEL, 0, 0);
            SetFocus(GetDlgItem(GetParent(page), IDC_FRAME_NEXT));
        }
        return 1;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        SendDlgItemMessageA(page, IDC_SIDE_IMAGE, message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}
