#include "frame_protocol.h"
#include "run_state.h"
#include "wizard_pages.h"

bool AnswerNextPageNotice(HWND page, const PageNotice* notice, bool back, WPARAM command) {
    if (notice->Code == zv::NOTICE_SET_ACTIVE) {
        // The buttons first, then the page's own command, in this order.
        PostMessageA(notice->Frame, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT | (back ? PSWIZB_BACK : 0));
        PostMessageA(page, WM_COMMAND, command, 0);
        return true;
    }
    if (notice->Code != zv::NOTICE_QUERY_CANCEL) return false;
    gRunState.Cancelled = true; // the preset result 1 ends the wizard
    return true;
}
