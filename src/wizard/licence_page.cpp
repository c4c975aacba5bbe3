// The licence page: the package's licence text in a read-only rich-text box above the accept and
// decline buttons. Next is enabled exactly while accept is selected; the selected button is the
// page's only state and lives as long as the page window, so Back and forward keep it.
#include "frame_protocol.h"
#include "page_list.h"
#include "resource_ids.h"
#include "rich_edit_text.h"
#include "run_state.h"
#include "wizard_pages.h"

namespace {

// Next follows the accept button.
void EnableNextOnAccept(HWND page) {
    EnableWindow(GetDlgItem(GetParent(page), IDC_FRAME_NEXT),
                 IsDlgButtonChecked(page, IDC_LICENCE_ACCEPT) == BST_CHECKED);
}

} // namespace

INT_PTR CALLBACK LicencePageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetRichEditWhite(page, IDC_LICENCE_TEXT);
        if (gPackageHeader.LicenceText)
            ShowTextInRichEdit(GetDlgItem(page, IDC_LICENCE_TEXT), gPackageHeader.LicenceText);
        SetPageTexts(page, IDD_LICENCE, 1);
        CheckRadioButton(page, IDC_LICENCE_ACCEPT, IDC_LICENCE_DECLINE, IDC_LICENCE_DECLINE);
        return 1;
    case WM_COMMAND:
        EnableNextOnAccept(page);
        return 0;
    case WM_NOTIFY:
        // The buttons first, then Next set from accept.
        return AnswerNextPageNotice(page, reinterpret_cast<PageNotice*>(lParam),
                                    (gRunState.PageFlags & PAGE_FLAG_WELCOME) != 0, 0);
    default:
        return 0;
    }
}
