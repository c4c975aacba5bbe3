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
    case WM_NOTIFY:
        // The field's command comes after the button state, so that Next follows the field's text.
        return AnswerNextPageNotice(page, reinterpret_cast<PageNotice*>(lParam),
                                    (gRunState.PageFlags & (PAGE_FLAG_WELCOME | PAGE_FLAG_LICENCE)) != 0,
                                    IDC_PASSWORD_EDIT);
    default:
        return 0;
    }
}
