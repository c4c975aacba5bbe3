// Stand-ins for the welcome, licence, password and destination pages until their own routines
// arrive: each words itself from the language file, offers Back when a page comes before it and
// Next always, and Cancel ends the wizard at once.
#include "frame_protocol.h"
#include "resource_ids.h"
#include "run_state.h"
#include "wizard_pages.h"

namespace {

// The PageFlags bit of a dialog; the pages before it have the lower bits.
unsigned PageFlagOf(HWND page) {
    switch (GetWindowLongA(page, GWLP_USERDATA)) {
    case IDD_WELCOME:
        return 1;
    case IDD_LICENCE:
        return 2;
    case IDD_PASSWORD:
        return 4;
    default:
        return 8;
    }
}

} // namespace

INT_PTR CALLBACK StandInPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* slot = reinterpret_cast<const PageSlot*>(lParam);
        SetWindowLongA(page, GWLP_USERDATA, static_cast<LONG>(slot->Entry.Dialog));
        SetPageTexts(page, slot->Entry.Dialog, 1);
        return 1;
    }
    case WM_NOTIFY: {
        auto* notice = reinterpret_cast<PageNotice*>(lParam);
        if (notice->Code == zv::NOTICE_SET_ACTIVE) {
            const bool pageBefore = (gRunState.PageFlags & (PageFlagOf(page) - 1)) != 0;
            PostMessageA(notice->Frame, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT | (pageBefore ? PSWIZB_BACK : 0));
            return 1;
        }
        if (notice->Code == zv::NOTICE_QUERY_CANCEL) gRunState.Cancelled = true;
        return notice->Code == zv::NOTICE_QUERY_CANCEL;
    }
    default:
        return 0;
    }
}
