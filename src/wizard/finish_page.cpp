// The finish page: a side-image page with a big bold title and a closing text; Finish is its only
// button (Back and Next are gone, Cancel is disabled).
#include "dialog_template.h"
#include "frame_protocol.h"
#include "resource_ids.h"
#include "run_state.h"
#include "texts.h"
#include "wizard_bitmaps.h"
#include "wizard_pages.h"

namespace {

constexpr unsigned kFinishButtonKey = 1;
constexpr LONG kBoldWeight = 700;
HFONT gBigTitleFont; // in use until the process ends

// Control `id` shows [Dialog1006] key `id` (else its template text) with the package title.
void SetFormattedText(HWND page, int id) {
    char format[kPageTextSize];
    if (!ReadLanguageText("Dialog1006", static_cast<unsigned>(id), format, sizeof format))
        GetWindowTextA(GetDlgItem(page, id), format, sizeof format);
    FormatWithTitle(gRunState.ScratchText, kScratchTextSize, format);
    SetDlgItemTextA(page, id, gRunState.ScratchText);
}

// The title's font: specification 328 at its size (8 without a comma), bold, its face as it stands.
void SetBigTitleFont(HWND page) {
    char text[kPageTextSize];
    if (!ReadFontSpecText(kBigTitleFontSpec, text, sizeof text)) text[0] = 0;
    zv::FontSpec spec;
    zv::ParseFontSpec(text, 8, IsSystemLeadByte, &spec);
    LOGFONTA logical{};
    HDC dc = GetDC(page);
    logical.lfHeight = -MulDiv(spec.Size, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(page, dc);
    logical.lfWeight = kBoldWeight;
    if (WizardCharSet() == SHIFTJIS_CHARSET) logical.lfCharSet = SHIFTJIS_CHARSET;
    zv::CopyTextCut(logical.lfFaceName, sizeof logical.lfFaceName, spec.Face, IsSystemLeadByte);
    if (!gBigTitleFont) gBigTitleFont = CreateFontIndirectA(&logical);
    if (gBigTitleFont)
        SendDlgItemMessageA(page, IDC_FINISH_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(gBigTitleFont),
                            FALSE);
}

void OfferFinish(HWND frame) {
    char text[kPageTextSize];
    LoadTextOrBuiltin("FinishButton", kFinishButtonKey, IDS_FINISH_BUTTON, text, sizeof text);
    SendMessageA(frame, PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EnableWindow(GetDlgItem(frame, IDC_FRAME_CANCEL), FALSE);
}

} // namespace

INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetPageTexts(page, IDD_FINISH, 0);
        SetSideImage(page);
        SetFormattedText(page, IDC_FINISH_TITLE);
        SetFormattedText(page, IDC_FINISH_TEXT);
        SetBigTitleFont(page);
        return 1;
    case WM_NOTIFY: {
        auto* notice = reinterpret_cast<PageNotice*>(lParam);
        if (notice->Code == zv::NOTICE_SET_ACTIVE) OfferFinish(notice->Frame);
        return 0;
    }
    default:
        return 0;
    }
}
