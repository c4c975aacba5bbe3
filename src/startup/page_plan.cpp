/*
 * Builds a PagePlan by appending pages in a fixed order, each added page also setting its flag
 * bit; the plan depends only on the header and the switches.
 */
#include "page_plan.h"

#include "header_layout.h"
#include "resource_ids.h"

namespace {

// Count is not checked here: PlanPages adds at most six pages, so the page array must hold that
// many.
void AddPage(PagePlan& plan, unsigned dialog, unsigned style, std::uint32_t flag) {
    plan.Pages[plan.Count++] = {dialog, style};
    plan.PageFlags |= flag;
}

} // namespace

std::uint8_t UseTempFolderAfterSwitches(std::uint8_t headerValue, const SwitchSettings& switches) {
    if (switches.SwitchUseTemp) return 1;
    if (switches.SwitchUseDestination) return 0;
    return headerValue;
}

PagePlan PlanPages(const zv::PackageHeader& h, const SwitchSettings& switches) {
    PagePlan plan = {};
    if ((h.WelcomeText || h.WelcomeTriggers) && !(h.OptionFlags & zv::OPTION_NO_WELCOME_PAGE))
        AddPage(plan, IDD_WELCOME, PAGE_STYLE_SIDE_IMAGE, PAGE_FLAG_WELCOME);
    if (h.LicenceText) AddPage(plan, IDD_LICENCE, 0, PAGE_FLAG_LICENCE);
    if (h.PasswordDigestText) AddPage(plan, IDD_PASSWORD, 0, PAGE_FLAG_PASSWORD);
    if (!switches.NoDestinationPage &&
        ((h.Destination && h.AskDestination) || switches.ForceDestinationPage)) {
        const bool plain = switches.ForcePlainFolderPage || (!h.UseTempFolder && !switches.ForceChoicePage);
        AddPage(plan, plain ? IDD_FOLDER : IDD_FOLDER_CHOICE, 0, PAGE_FLAG_DESTINATION);
    }
    // Computed after the page choice above, so e.g. a header value of 1 with /c still shows the
    // choice page but extracts with 0.
    plan.UseTempFolder = UseTempFolderAfterSwitches(h.UseTempFolder, switches);
    AddPage(plan, IDD_PROGRESS, 0, 0);
    if (!h.Command) AddPage(plan, IDD_FINISH, PAGE_STYLE_SIDE_IMAGE, 0);
    return plan;
}
