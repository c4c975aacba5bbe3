// The "Overwrite Protection" question. It is modeless and runs its own message loop inside the copy
// notification, so the wizard behind it keeps painting; the wizard's frame is disabled meanwhile, so
// that only the prompt takes input. One prompt is made for every question and destroyed after it.
#include "overwrite_prompt.h"

#include "dialog_template.h"
#include "page_set.h"
#include "resource_ids.h"
#include "run_state.h"

namespace {

// The whole command parameter of the first command the prompt received (the control id in the low
// word, the notification code in the high word); kNoCommand while none has come. Kept as the
// command and a flag, both zero at start, so that the stub needs no initialised data for them.
constexpr std::int32_t kNoCommand = -1;
bool gCommandChosen;
std::int32_t gOverwriteCommand;

INT_PTR CALLBACK OverwritePromptProc(HWND prompt, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetPageTexts(prompt, IDD_OVERWRITE, 0);
        SetDlgItemTextA(prompt, IDC_OVERWRITE_PATH, reinterpret_cast<const char*>(lParam));
        // Enter answers Yes: the focus starts on the default button, not on the first button of the
        // tab order (Cancel), which Enter would press.
        SetFocus(GetDlgItem(prompt, IDC_OVERWRITE_YES));
        return 0;
    case WM_COMMAND:
        if (!gCommandChosen) gOverwriteCommand = static_cast<std::int32_t>(wParam);
        gCommandChosen = true;
        return 1;
    default:
        return 0;
    }
}

} // namespace

std::uint32_t AskOverwrite(HWND progressPage, const char* path, bool* overwrite) {
    HWND owner = progressPage ? GetParent(progressPage) : nullptr;
    const bool ownerDisabled = owner && IsWindowEnabled(owner);
    if (ownerDisabled) EnableWindow(owner, FALSE);
    gCommandChosen = false;
    // Placed at the template's 0,0: the owner's client area's corner, or the screen's without owner.
    HWND prompt = CreateDialogFromTemplate(gRunState.Module, MAKEINTRESOURCEA(IDD_OVERWRITE), owner,
                                           OverwritePromptProc, reinterpret_cast<LPARAM>(path));
    if (prompt) {
        ShowWindow(prompt, SW_SHOW);
        UpdateWindow(prompt);
        while (!gCommandChosen)
            HandleNextMessage(prompt);
        SetWindowPos(prompt, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (ownerDisabled) EnableWindow(owner, TRUE);
    if (prompt) {
        if (owner && GetActiveWindow() == prompt) SetActiveWindow(owner);
        DestroyWindow(prompt);
    }
    // Without a prompt there is no command: the file is written over and the policy stays.
    const std::int32_t command = gCommandChosen ? gOverwriteCommand : kNoCommand;
    if (command == IDCANCEL) {
        gRunState.Cancelled = true;
        *overwrite = false;
        return OVERWRITE_ASK;
    }
    *overwrite = command < IDC_OVERWRITE_NO || command == IDC_OVERWRITE_YES_ALL;
    if (command == IDC_OVERWRITE_YES_ALL) return OVERWRITE_ALWAYS;
    if (command == IDC_OVERWRITE_NO_ALL) return OVERWRITE_NEVER;
    return OVERWRITE_ASK;
}
