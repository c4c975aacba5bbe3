// The password page: a masked field, and Next only while the text in it has the package's digest.
// What the field holds is kept in RunState's PasswordText (PasswordMatches), where the extraction
// checks it once more and deciphers the pieces with it. The page shows no message: a wrong password
// only keeps Next disabled, and Next is never answered because it can only be pressed when enabled.
#include "frame_protocol.h"
#include "password_entry.h"
#include "resource_ids.h"
#include "run_state.h"
#include "wizard_pages.h"

INT_PTR CALLBACK PasswordPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetPageTexts(page, IDD_PASSWORD, 1);
        return 1;
    case WM_COMMAND:
        // Every notification of the field (change, update, focus), and the one posted on activation.
        if (LOWORD(wParam) == IDC_PASSWORD_EDIT)
            EnableWindow(GetDlgItem(GetParent(page), IDC_FRAME_NEXT), PasswordMatches(page));
        return 0;
    case WM_NOTIFY: {
        auto* notice = reinterpret_cast<PageNotice*>(lParam);
        if (notice->Code == zv::NOTICE_SET_ACTIVE) {
            const bool pageBefore = (gRunState.PageFlags & (PAGE_FLAG_WELCOME | PAGE_FLAG_LICENCE)) != 0;
            PostMessageA(notice->Frame, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT | (pageBefore ? PSWIZB_BACK : 0));
            // Posted after the button state, so that Next follows the field's text once it is set.
            PostMessageA(page, WM_COMMAND, IDC_PASSWORD_EDIT, 0);
            return 1;
        }
        if (notice->Code != zv::NOTICE_QUERY_CANCEL) return 0;
        gRunState.Cancelled = true;
        return 1;
    }
    default:
        return 0;
    }
}
