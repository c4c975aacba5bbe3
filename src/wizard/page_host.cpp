// The page host: every page window's procedure. It takes the frame's share of a page's messages
// (the caption, the brand text and header separator, the white background of side-image pages) and
// hands every message to the page's own routine.
#include "page_host.h"

#include "frame_state.h"
#include "resource_ids.h"

namespace {

constexpr int kCaptionSize = 255; // at most 254 characters
HBRUSH gWhiteBrush;               // for side-image pages; made on first use, never deleted

// The slot of `page` in the frame that is its parent, or null.
PageSlot* FindSlot(HWND page, FrameState** frame) {
    FrameState* state = FindFrameState(GetParent(page));
    *frame = state;
    if (!state) return nullptr;
    for (unsigned i = 0; i < state->Description.PageCount; ++i)
        if (state->Slots[i].Window == page) return &state->Slots[i];
    return nullptr;
}

INT_PTR CallRoutine(PageSlot* slot, HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return slot && slot->Entry.Routine ? slot->Entry.Routine(page, message, wParam, lParam) : 0;
}

// The frame's share of a page's activation: caption, brand text, header separator, Help.
void FrameShareOfActivation(HWND page, PageSlot* slot) {
    HWND frame = GetParent(page);
    char caption[kCaptionSize];
    if (slot->Entry.Caption)
        lstrcpynA(caption, slot->Entry.Caption, sizeof caption);
    else
        GetWindowTextA(page, caption, sizeof caption);
    SetWindowTextA(frame, caption);
    const int show = slot->Entry.Style == PAGE_STYLE_SIDE_IMAGE ? SW_HIDE : SW_SHOW;
    ShowWindow(GetDlgItem(frame, IDC_FRAME_BRAND), show);
    ShowWindow(GetDlgItem(frame, IDC_FRAME_HEADER_LINE), show);
    EnableWindow(GetDlgItem(frame, IDC_FRAME_HELP), FALSE);
}

} // namespace

INT_PTR CALLBACK PageHostProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* slot = reinterpret_cast<PageSlot*>(lParam);
        slot->Window = page;
        return 1 | CallRoutine(slot, page, message, wParam, lParam);
    }
    FrameState* state;
    PageSlot* slot = FindSlot(page, &state);
    switch (message) {
    case WM_NOTIFY:
        if (slot && reinterpret_cast<const PageNotice*>(lParam)->Code == zv::NOTICE_SET_ACTIVE) {
            FrameShareOfActivation(page, slot);
            return 1 | CallRoutine(slot, page, message, wParam, lParam);
        }
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (slot && slot->Entry.Style == PAGE_STYLE_SIDE_IMAGE) {
            if (const INT_PTR answer = CallRoutine(slot, page, message, wParam, lParam)) return answer;
            if (!gWhiteBrush) gWhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(gWhiteBrush);
        }
        break;
    case WM_DESTROY:
        CallRoutine(slot, page, message, wParam, lParam);
        if (slot) slot->Window = nullptr;
        return 1;
    }
    return CallRoutine(slot, page, message, wParam, lParam);
}
