/*
 * Keeps the wizard's navigation state in a Navigation record and reaches page windows only through
 * its single Request entry point. StartNavigation resets the record, ActivatePageIndex moves
 * between pages, PressWizardButton turns frame commands into notices to the current page and acts
 * on the answer, and EndWizard records the result once. The button-state functions only rewrite a
 * ButtonStates value.
 */
#include "wizard_navigation.h"

#include "resource_ids.h"

namespace zv {

ButtonStates InitialButtonStates() {
    static constexpr ButtonStates kTemplateStates = {
        {true, true}, {true, true}, {false, true}, IDC_FRAME_NEXT};
    return kTemplateStates;
}

// Example: bits = WIZARD_BUTTON_NEXT (2) disables Back but leaves its Visible as it was, and shows
// and enables Next.
void ApplyWizardButtons(ButtonStates* states, unsigned bits) {
    ButtonState* buttons[] = {&states->Back, &states->Next};
    const unsigned masks[] = {WIZARD_BUTTON_BACK, WIZARD_BUTTON_NEXT};
    for (int i = 0; i < 2; ++i) {
        buttons[i]->Enabled = (bits & masks[i]) != 0;
        if (bits & masks[i]) buttons[i]->Visible = true;
    }
    // Set after the loop, whatever the bits, so a finish-text state is undone; DefaultButton is
    // not touched here.
    states->Finish.Visible = false;
    states->Next.Visible = true;
}

void ApplyFinishText(ButtonStates* states) {
    states->Back.Visible = false;
    states->Next.Visible = false;
    states->Finish = {true, true};
    states->DefaultButton = IDC_FRAME_FINISH;
}

bool ValidWizardStart(const void* pages, unsigned count, unsigned start) {
    return pages && count && start < count;
}

void StartNavigation(Navigation* nav, const PageWindows& windows, unsigned count) {
    nav->Windows = windows;
    nav->Count = count;
    // With Current at kNoPage the first activation sends no leave notice.
    nav->Current = kNoPage;
    nav->Result = WIZARD_NOT_CREATED;
    nav->Ended = false;
}

namespace {

std::int32_t Ask(Navigation* nav, PageRequest request, unsigned slot, std::int32_t code = 0,
                 std::int32_t preset = 0) {
    return nav->Windows.Request(nav->Windows.Context, request, slot, code, preset);
}

// Sends a notice to the current page, if there is one; answers the result field.
std::int32_t NotifyCurrent(Navigation* nav, std::int32_t code, std::int32_t preset) {
    // Without a current page the preset is the answer: Cancel (preset 1) ends the wizard, Finish
    // (preset 0) ends it, and Back and Next stop at their Current check.
    if (nav->Current == kNoPage) return preset;
    return Ask(nav, PAGE_NOTIFY, nav->Current, code, preset);
}

} // namespace

int ActivatePageIndex(Navigation* nav, unsigned index) {
    if (nav->Ended || index >= nav->Count) return 0;
    // The page being left is told and hidden before the new one is looked up; the answer to its
    // leave notice is not used.
    if (nav->Current != kNoPage) {
        Ask(nav, PAGE_NOTIFY, nav->Current, NOTICE_KILL_ACTIVE);
        Ask(nav, PAGE_HIDE, nav->Current);
    }
    // A window is made only when it does not exist yet, so each page is created at most once per
    // run.
    if (!Ask(nav, PAGE_EXISTS, index) && !Ask(nav, PAGE_CREATE, index)) return 0;
    Ask(nav, PAGE_NOTIFY, index, NOTICE_SET_ACTIVE);
    nav->Current = index;
    Ask(nav, PAGE_SHOW, index);
    return 1;
}

int ActivatePageDialog(Navigation* nav, unsigned dialog) {
    // Searched in list order, so the first page with that dialog number wins.
    for (unsigned i = 0; i < nav->Count; ++i)
        if (static_cast<unsigned>(Ask(nav, PAGE_DIALOG, i)) == dialog) return ActivatePageIndex(nav, i);
    return 0;
}

bool PressWizardButton(Navigation* nav, unsigned command) {
    switch (command) {
    case IDC_FRAME_CANCEL:
        // A page that leaves the preset 1 in its result field agrees to Cancel; only an answer of
        // 0 keeps the wizard running.
        if (!nav->Ended && NotifyCurrent(nav, NOTICE_QUERY_CANCEL, 1) != 0) EndWizard(nav, WIZARD_CANCELLED);
        return true;
    case IDC_FRAME_BACK:
        // Any answer other than kStayOnPage moves back exactly one page; the first page has
        // nowhere to go.
        if (!nav->Ended && NotifyCurrent(nav, NOTICE_WIZ_BACK, 0) != kStayOnPage && nav->Current != kNoPage &&
            nav->Current > 0)
            ActivatePageIndex(nav, nav->Current - 1);
        return true;
    case IDC_FRAME_NEXT:
        // On the last page Current + 1 equals Count, which ActivatePageIndex refuses before hiding
        // anything.
        if (!nav->Ended && NotifyCurrent(nav, NOTICE_WIZ_NEXT, 0) != kStayOnPage && nav->Current != kNoPage)
            ActivatePageIndex(nav, nav->Current + 1);
        return true;
    case IDC_FRAME_FINISH:
        if (!nav->Ended && NotifyCurrent(nav, NOTICE_WIZ_FINISH, 0) == 0) EndWizard(nav, WIZARD_FINISHED);
        return true;
    // The four frame ids count as handled even when the wizard has ended or the page refused.
    default:
        return false;
    }
}

void EndWizard(Navigation* nav, std::int32_t result) {
    if (nav->Ended) return;
    // Ended is set before the destroy request, so a second call while windows are being destroyed
    // returns at once.
    nav->Ended = true;
    nav->Result = result;
    Ask(nav, PAGE_DESTROY_ALL, 0);
}

} // namespace zv
