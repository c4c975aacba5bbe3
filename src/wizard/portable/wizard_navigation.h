// The wizard's navigation rules, apart from any window: which page is current, which notice each
// button sends to it and with which preset result, how the page's answer moves the wizard, the
// button states that the pages' messages leave, and the wizard's result. The frame's window layer
// supplies the page windows through PageWindows and applies ButtonStates to its buttons.
//
// Page states:  no window --first activation--> shown (current) --another page--> hidden
//               hidden --activation--> shown;  any --EndWizard--> destroyed
// A page's window, once made, lives until EndWizard, so each page sees one initialisation per run.
#pragma once
#include <cstdint>

namespace zv {

// Codes of the notices the frame sends to the current page; the values of the platform's PSN_*.
enum PageNoticeCode : std::int32_t {
    NOTICE_SET_ACTIVE = -200,   // PSN_SETACTIVE
    NOTICE_KILL_ACTIVE = -201,  // PSN_KILLACTIVE
    NOTICE_WIZ_BACK = -206,     // PSN_WIZBACK
    NOTICE_WIZ_NEXT = -207,     // PSN_WIZNEXT
    NOTICE_WIZ_FINISH = -208,   // PSN_WIZFINISH
    NOTICE_QUERY_CANCEL = -209, // PSN_QUERYCANCEL
};

// A page answers Back or Next with this result to stay where it is.
inline constexpr std::int32_t kStayOnPage = -1;

// How a wizard ended.
enum WizardResult : std::int32_t {
    WIZARD_NOT_CREATED = 0, // the frame window was not made
    WIZARD_CANCELLED = 2,   // Cancel (the Cancel button's id)
    WIZARD_FAILED = -1,     // a bad description, no memory, or the start page cannot be shown
    WIZARD_FINISHED = 12325 // Finish (the Finish button's id)
};

// Bits of the button message's parameter (the platform's PSWIZB_BACK and PSWIZB_NEXT).
enum WizardButtonBits : unsigned {
    WIZARD_BUTTON_BACK = 1,
    WIZARD_BUTTON_NEXT = 2,
};

struct ButtonState {
    bool Visible;
    bool Enabled;
};

// The frame's Back, Next and Finish buttons and the default button's id.
struct ButtonStates {
    ButtonState Back;
    ButtonState Next;
    ButtonState Finish;
    unsigned DefaultButton;
};

// As the frame template leaves them: Back and Next shown and enabled, Finish hidden, Next default.
ButtonStates InitialButtonStates();
// The button message: a set bit shows and enables its button, a clear bit only disables it; then
// Finish is hidden and Next shown.
void ApplyWizardButtons(ButtonStates* states, unsigned bits);
// The finish-text message: Back and Next hidden, Finish shown, enabled and the default button.
void ApplyFinishText(ButtonStates* states);

// What the navigation asks of the window layer about a page (a slot: an index into the page list).
enum PageRequest {
    PAGE_EXISTS,      // answers 1 when the page's window exists
    PAGE_CREATE,      // makes the window a child of the frame and places it; 1, or 0 when it cannot
    PAGE_NOTIFY,      // sends notice `code` with `preset` in its result field; answers the result field
    PAGE_HIDE,        //
    PAGE_SHOW,        // shows the page as the current one: repaint the frame, show the page, activate
                      // the frame, focus the page's first control
    PAGE_DIALOG,      // answers the page's dialog number
    PAGE_DESTROY_ALL, // destroys every page window in list order, then the frame
};

// The page windows of one frame, reached through the window layer: one entry point answers every
// request (a table of entry points would cost the stub a data section of its own).
struct PageWindows {
    void* Context;
    std::int32_t (*Request)(void* context, PageRequest request, unsigned slot, std::int32_t code,
                            std::int32_t preset);
};

inline constexpr unsigned kNoPage = ~0u;

struct Navigation {
    PageWindows Windows;
    unsigned Count;
    unsigned Current; // kNoPage until an activation succeeds
    std::int32_t Result;
    bool Ended;
};

// True when a wizard can start: pages exist and the start index is one of them.
bool ValidWizardStart(const void* pages, unsigned count, unsigned start);

void StartNavigation(Navigation* nav, const PageWindows& windows, unsigned count);
// Makes page `index` current: 1, or 0 when the index is past the list or its window cannot be made
// (then the page being left stays hidden and stays current).
int ActivatePageIndex(Navigation* nav, unsigned index);
// The same for the first page whose dialog number is `dialog`; 0 when no page has it.
int ActivatePageDialog(Navigation* nav, unsigned dialog);
// A button command of the frame: Cancel (2), Back, Next or Finish (ids 12323 to 12325). Answers
// false for any other command.
bool PressWizardButton(Navigation* nav, unsigned command);
// Stores the result and destroys the windows; a wizard ends once.
void EndWizard(Navigation* nav, std::int32_t result);

} // namespace zv
