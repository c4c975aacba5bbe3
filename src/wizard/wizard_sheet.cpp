/*
 * Runs a wizard as a modeless top-level dialog with its own message loop. RunWizard packs a
 * FrameState and one PageSlot per page into a single zeroed heap block, registers it, and pumps
 * messages until the frame's WM_DESTROY clears state->Frame. The zv navigation rules reach the
 * windows only through AnswerRequest, which creates, notifies, shows, hides and destroys page
 * dialogs for them. FrameProc offers commands to the navigation first, then lets FrameShare paint
 * the header and answer the PSM_ messages, and passes messages on to the description's frame
 * routine as well.
 */
#include "wizard_sheet.h"

#include "dialog_template.h"
#include "frame_state.h"
#include "header_strip.h"
#include "page_host.h"
#include "resource_ids.h"
#include "wizard_bitmaps.h"

namespace {

// Page placement in the frame's dialog units: below the header strip, or over the whole area above
// the buttons for a side-image page.
constexpr RECT kPageArea = {7, 44, 317, 143};
constexpr RECT kSideImagePageArea = {0, 0, 317, 193};
// Style bits a page template's popup loses when it becomes a child of the frame: WS_POPUP,
// WS_CLIPSIBLINGS, WS_BORDER, WS_DLGFRAME, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX,
// WS_MAXIMIZEBOX and DS_MODALFRAME.
constexpr LONG kChildStyleMask = 0x7B30FF7F;

// Turns the opaque context that zv::StartNavigation was given back into the FrameState that
// RunWizard allocated.
FrameState* Self(void* context) {
    return static_cast<FrameState*>(context);
}

// ---- page windows for the navigation rules -------------------------------------------------------

bool CreatePage(void* context, unsigned index) {
    FrameState* state = Self(context);
    PageSlot* slot = &state->Slots[index];
    // The slot is the dialog's init parameter, so the page's host routine can reach its own slot.
    HWND page = CreateDialogFromTemplate(slot->Entry.Module, MAKEINTRESOURCEA(slot->Entry.Dialog),
                                         state->Frame, PageHostProc, reinterpret_cast<LPARAM>(slot));
    if (!page) return false;
    // The template's popup becomes a child: style bits outside the mask are dropped and WS_CHILD
    // is added before SetParent, so the page draws inside the frame.
    SetWindowLongA(page, GWL_STYLE, (GetWindowLongA(page, GWL_STYLE) & kChildStyleMask) | WS_CHILD);
    SetWindowLongA(page, GWL_EXSTYLE,
                   GetWindowLongA(page, GWL_EXSTYLE) & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
    SetParent(page, state->Frame);
    // The area is in dialog units of the frame. MapDialogRect turns it into pixels, and the mapped
    // right and bottom are then passed as the window's width and height.
    RECT area = slot->Entry.Style == PAGE_STYLE_SIDE_IMAGE ? kSideImagePageArea : kPageArea;
    MapDialogRect(state->Frame, &area);
    SetWindowPos(page, nullptr, area.left, area.top, area.right, area.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return true;
}

std::int32_t NotifyPage(void* context, unsigned index, std::int32_t code, std::int32_t preset) {
    FrameState* state = Self(context);
    HWND page = state->Slots[index].Window;
    // The notice carries the frame's window and control id. The page answers by writing Result
    // during the synchronous SendMessage, so it is read only after the send returns. A slot
    // without a window gets no message, and Result comes back as it was built.
    PageNotice notice{state->Frame, static_cast<UINT_PTR>(GetWindowLongA(state->Frame, GWL_ID)), code,
                      preset};
    if (page) SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    return notice.Result;
}

bool IsTabStop(HWND control) {
    return control && (GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP);
}

void ShowPage(void* context, unsigned index) {
    FrameState* state = Self(context);
    HWND page = state->Slots[index].Window;
    InvalidateRect(state->Frame, nullptr, TRUE);
    ShowWindow(page, SW_SHOW);
    SetActiveWindow(state->Frame);
    // Focus goes to the first tab stop on the page, then to the first on the frame, and otherwise
    // to the page itself. IsTabStop also rejects a null result from GetNextDlgTabItem.
    HWND focus = GetNextDlgTabItem(page, nullptr, FALSE);
    if (!IsTabStop(focus)) focus = GetNextDlgTabItem(state->Frame, nullptr, FALSE);
    if (!IsTabStop(focus)) focus = page;
    SetFocus(focus);
}

// Pages go first, then the frame. The frame's WM_DESTROY clears state->Frame, and that ends
// RunWizard's loop.
void DestroyWindows(void* context) {
    FrameState* state = Self(context);
    for (unsigned i = 0; i < state->Description.PageCount; ++i)
        if (state->Slots[i].Window) DestroyWindow(state->Slots[i].Window);
    DestroyWindow(state->Frame);
}

// This is the single callback through which the navigation touches windows. Each answer is an
// int32: booleans come back as 0 or 1, a dialog id as its number, and actions as 0. An unknown
// request also gets 0.
std::int32_t AnswerRequest(void* context, zv::PageRequest request, unsigned index, std::int32_t code,
                           std::int32_t preset) {
    PageSlot* slot = &Self(context)->Slots[index];
    switch (request) {
    case zv::PAGE_EXISTS:
        return slot->Window != nullptr;
    case zv::PAGE_CREATE:
        return CreatePage(context, index);
    case zv::PAGE_NOTIFY:
        return NotifyPage(context, index, code, preset);
    case zv::PAGE_HIDE:
        ShowWindow(slot->Window, SW_HIDE);
        return 0;
    case zv::PAGE_SHOW:
        ShowPage(context, index);
        return 0;
    case zv::PAGE_DIALOG:
        return static_cast<std::int32_t>(slot->Entry.Dialog);
    case zv::PAGE_DESTROY_ALL:
        DestroyWindows(context);
        return 0;
    }
    return 0;
}

// ---- buttons ---------------------------------------------------------------------------------------

void ApplyButtonStates(FrameState* state) {
    // Only Back, Next and Finish follow the navigation's button states. Cancel is never changed
    // here.
    const struct {
        int Id;
        zv::ButtonState State;
    } buttons[] = {{IDC_FRAME_BACK, state->Buttons.Back},
                   {IDC_FRAME_NEXT, state->Buttons.Next},
                   {IDC_FRAME_FINISH, state->Buttons.Finish}};
    for (const auto& b : buttons) {
        HWND button = GetDlgItem(state->Frame, b.Id);
        EnableWindow(button, b.State.Enabled);
        ShowWindow(button, b.State.Visible ? SW_SHOW : SW_HIDE);
    }
}

void CentreOnDesktop(HWND frame) {
    RECT desktop, own;
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(frame, &own);
    // Each axis is centred by subtracting half sizes. For example, a 1920×1080 desktop and a
    // 500×400 frame give x = 960 − 250 = 710 and y = 540 − 200 = 340.
    const int x = (desktop.right - desktop.left) / 2 - (own.right - own.left) / 2;
    const int y = (desktop.bottom - desktop.top) / 2 - (own.bottom - own.top) / 2;
    SetWindowPos(frame, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// The answer a sender of a frame message receives.
INT_PTR Answer(HWND frame, LRESULT value) {
    // A dialog procedure hands a message's result back through DWL_MSGRESULT. The return value
    // tells the dialog manager whether the message was handled, so a zero value also reads as
    // unhandled.
    SetWindowLongA(frame, DWL_MSGRESULT, static_cast<LONG>(value));
    return value != 0;
}

INT_PTR InitialiseFrame(HWND frame, WPARAM wParam, FrameState* state) {
    PlaceBrandControl(frame);
    state->Frame = frame;
    const unsigned start = state->Description.StartPage;
    // On failure the first activation ends the run with WIZARD_FAILED and returns 1, so the frame
    // routine never sees WM_INITDIALOG.
    if (!zv::ActivatePageIndex(&state->Navigation, start)) {
        zv::EndWizard(&state->Navigation, zv::WIZARD_FAILED);
        return 1;
    }
    CentreOnDesktop(frame);
    ShowWindow(frame, SW_SHOW);
    state->Description.FrameRoutine(frame, WM_INITDIALOG, wParam, 0);
    // The start page is activated again after the frame routine has seen WM_INITDIALOG. Returning
    // 0 keeps the focus that ShowPage set.
    zv::ActivatePageIndex(&state->Navigation, start);
    return 0;
}

// The frame's own share of a message; `handled` is cleared for messages the frame leaves alone.
INT_PTR FrameShare(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, FrameState* state) {
    switch (message) {
    case WM_PAINT:
        // With no current page, or on a side-image page, 0 leaves the painting to the frame
        // routine and the default handling.
        if (!CurrentSlot(state) || OnSideImagePage(state)) return 0;
        PaintHeaderStrip(frame, state);
        return 1;
    case WM_ERASEBKGND:
        if (!CurrentSlot(state)) return 0;
        EraseFrameBackground(frame, reinterpret_cast<HDC>(wParam), state);
        return Answer(frame, 1);
    case WM_DRAWITEM:
        if (wParam != IDC_FRAME_BRAND) return 0;
        DrawBrandControl(frame, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return 1;
    case WM_PALETTECHANGED:
        // When the frame itself caused a palette change, it is ignored. Realizing again in answer
        // to its own change would repeat without end.
        if (reinterpret_cast<HWND>(wParam) == frame) return 0;
        [[fallthrough]];
    case WM_QUERYNEWPALETTE:
        if (CurrentSlot(state) && !OnSideImagePage(state))
            RealizeWindowPalette(frame, state->Description.HeaderPalette);
        return 1;
    case PSM_SETWIZBUTTONS:
        zv::ApplyWizardButtons(&state->Buttons, static_cast<unsigned>(lParam));
        ApplyButtonStates(state);
        return Answer(frame, 1);
    case PSM_SETCURSELID:
        return Answer(frame, zv::ActivatePageDialog(&state->Navigation, static_cast<unsigned>(lParam)));
    case PSM_SETFINISHTEXTA:
        SetDlgItemTextA(frame, IDC_FRAME_FINISH, reinterpret_cast<const char*>(lParam));
        zv::ApplyFinishText(&state->Buttons);
        ApplyButtonStates(state);
        // After the Finish text is set, Finish also becomes the dialog's default button.
        SendMessageA(frame, DM_SETDEFID, IDC_FRAME_FINISH, 0);
        return Answer(frame, 1);
    case WM_DESTROY:
        return 1;
    default:
        return 0;
    }
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // WM_INITDIALOG carries the state in lParam. FindFrameState cannot find it yet, because
        // state->Frame is set only in InitialiseFrame. Messages that come before it find no state
        // and return 0.
        auto* state = reinterpret_cast<FrameState*>(lParam);
        return InitialiseFrame(frame, wParam, state);
    }
    FrameState* state = FindFrameState(frame);
    if (!state) return 0;
    if (message == WM_COMMAND) {
        const unsigned command = LOWORD(wParam);
        // A command the navigation takes as a wizard button is consumed here. The frame routine
        // never sees it.
        if (zv::PressWizardButton(&state->Navigation, command)) return 1;
    }
    const INT_PTR own = FrameShare(frame, message, wParam, lParam, state);
    // The frame routine sees every message that reaches this point, including those FrameShare
    // handled. The two answers are ORed.
    const INT_PTR answer = own | state->Description.FrameRoutine(frame, message, wParam, lParam);
    // Clearing Frame after both routines have seen WM_DESTROY is what ends RunWizard's message
    // loop.
    if (message == WM_DESTROY) state->Frame = nullptr;
    return answer;
}

} // namespace

std::int32_t RunWizard(const WizardDescription* description) {
    if (!description ||
        !zv::ValidWizardStart(description->Pages, description->PageCount, description->StartPage))
        return zv::WIZARD_FAILED;
    // One block holds the state followed by PageCount slots. HEAP_ZERO_MEMORY makes Frame and
    // every slot's Window start null.
    const DWORD bytes = sizeof(FrameState) + description->PageCount * sizeof(PageSlot);
    auto* state = static_cast<FrameState*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (!state) return zv::WIZARD_FAILED;
    state->Description = *description;
    state->Slots = reinterpret_cast<PageSlot*>(state + 1);
    for (unsigned i = 0; i < description->PageCount; ++i)
        state->Slots[i].Entry = description->Pages[i];
    zv::StartNavigation(&state->Navigation, {state, AnswerRequest}, description->PageCount);
    state->Buttons = zv::InitialButtonStates();
    // Registration lets FrameProc find this state through FindFrameState. It is undone by
    // UnlinkFrameState after the loop.
    AppendFrameState(state);

    // If the dialog is never created, Frame stays null from the zeroed block. The loop below is
    // then skipped, and Navigation.Result is returned as it stands.
    CreateDialogFromTemplate(description->Module, MAKEINTRESOURCEA(IDD_WIZ97SHEET), nullptr, FrameProc,
                             reinterpret_cast<LPARAM>(state));
    // The frame's window clears itself from the state when it is destroyed.
    while (state->Frame)
        HandleNextMessage(state->Frame);
    const std::int32_t result = state->Navigation.Result;
    UnlinkFrameState(state);
    HeapFree(GetProcessHeap(), 0, state);
    // The header title font is deleted only once no frame of any running wizard remains.
    if (!FramesExist()) DeleteHeaderTitleFont();
    return result;
}
