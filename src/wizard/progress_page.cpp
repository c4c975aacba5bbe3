// The progress page: once shown it starts the extraction by itself (once per process, although the
// start page is activated twice), shows the status line and the bar that extraction drives, asks
// before Cancel stops it, and then either ends the wizard as Finish would (a package with a command)
// or moves on to the finish page.
#include "extraction_driver.h"
#include "frame_protocol.h"
#include "progress_display.h"
#include "resource_ids.h"
#include "run_state.h"
#include "show_message.h"
#include "texts.h"
#include "wizard_pages.h"

namespace {

bool gExtractionStarted;
constexpr unsigned kOpeningStatusKey = 126;

void InitialisePage(HWND page) {
    SetPageTexts(page, IDD_PROGRESS, 0);
    char* scratch = gRunState.ScratchText;
    scratch[0] = 0;
    ReadLanguageText("Dialog1005", kOpeningStatusKey, scratch, kPageTextSize);
    SetDlgItemTextA(page, IDC_PROGRESS_STATUS, scratch);
    char format[kPageTextSize];
    GetWindowTextA(GetDlgItem(page, IDC_PROGRESS_INTRO), format, sizeof format);
    char intro[kPageTextSize];
    FormatWithTitle(intro, sizeof intro, format);
    SetDlgItemTextA(page, IDC_PROGRESS_INTRO, intro);
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
}

// Cancel asks first; No lets the extraction go on.
void AskCancel(PageNotice* notice) {
    const bool yes = ShowMessage(notice->Frame, IDS_CANCEL_QUESTION, IDS_PRODUCT_NAME, MB_YESNO) == IDYES;
    gRunState.Cancelled = yes;
    notice->Result = yes ? 1 : 0;
}

void Extract(HWND page) {
    if (gExtractionStarted) return;
    gExtractionStarted = true;
    const ProgressSink sink = ProgressPageSink(page);
    RunExtraction(&sink);
    // After a Cancel answered Yes the frame and this page are gone: nothing more to do.
    HWND frame = GetParent(page);
    if (!frame) return;
    if (gPackageHeader.Command)
        PostMessageA(frame, WM_COMMAND, IDC_FRAME_FINISH, 0);
    else
        SendMessageA(frame, PSM_SETCURSELID, 0, IDD_FINISH);
}

} // namespace

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitialisePage(page);
        return 1;
    case WM_NOTIFY: {
        auto* notice = reinterpret_cast<PageNotice*>(lParam);
        if (notice->Code == zv::NOTICE_SET_ACTIVE) {
            PostMessageA(notice->Frame, PSM_SETWIZBUTTONS, 0, 0);
            PostMessageA(page, kProgressStartMessage, 0, 0);
        } else if (notice->Code == zv::NOTICE_QUERY_CANCEL) {
            AskCancel(notice);
            return 1;
        }
        return 0;
    }
    case kProgressStartMessage:
        Extract(page);
        return 1;
    default:
        return 0;
    }
}
