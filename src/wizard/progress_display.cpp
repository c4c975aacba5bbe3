/*
 * Binds the progress page's controls to a ProgressSink: the page handle plus routines that reset
 * and step its bar, set its status line, and ask about overwriting.
 */
#include "progress_display.h"

#include <commctrl.h>

#include "overwrite_prompt.h"
#include "resource_ids.h"

namespace {

void ResetBar(HWND page, std::uint32_t steps) {
    // Range 0 to steps with a step of 1, so each StepBar moves one unit.
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, steps));
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
}

void StepBar(HWND page) {
    SendDlgItemMessageA(page, IDC_PROGRESS_BAR, PBM_STEPIT, 0, 0);
}

void ShowLine(HWND page, const char* text) {
    SetDlgItemTextA(page, IDC_PROGRESS_STATUS, text);
}

} // namespace

ProgressSink ProgressPageSink(HWND page) {
    return {page, ResetBar, StepBar, ShowLine, AskOverwrite};
}
