/*
 * Copies the page's edit text into RunState's PasswordText, where TypedPasswordMatches tests it.
 */
#include "password_entry.h"

#include "password_protection.h"
#include "resource_ids.h"
#include "run_state.h"

bool PasswordMatches(HWND passwordPage) {
    HWND edit = GetDlgItem(passwordPage, IDC_PASSWORD_EDIT);
    if (!edit) return false;
    GetWindowTextA(edit, gRunState.PasswordText, kPasswordTextSize);
    return TypedPasswordMatches();
}
