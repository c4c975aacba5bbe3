// The wizard's page list for one run, planned from the header and the switches: which pages, in
// which order, with which dialog template and style; the PageFlags of the planned pages; and the
// UseTempFolder value that /d and /c leave. Portable, so that host tests check every plan.
#pragma once
#include <cstdint>

#include "package_header.h"
#include "page_list.h"
#include "switch_scanner.h"

struct PagePlan {
    WizardPage Pages[kMaxWizardPages];
    int Count;
    std::uint32_t PageFlags;    // PageFlag bits of the pages in the list
    std::uint8_t UseTempFolder; // the header's value after /d or /c
};

// /d makes UseTempFolder 1, else /c makes it 0; without either it stays `headerValue`.
std::uint8_t UseTempFolderAfterSwitches(std::uint8_t headerValue, const SwitchSettings& switches);

// The pages, in order: welcome (welcome text or a welcome trigger, unless the option hides it),
// licence, password, the destination page (/px: never; /p, or a destination the header asks for),
// progress, and finish when there is no command (a command present but empty counts as present).
// The destination page's variant is chosen from the header's UseTempFolder, before the switches
// change it: plain with /pdx, or with UseTempFolder 0 and no /pd; else the choice page.
PagePlan PlanPages(const zv::PackageHeader& header, const SwitchSettings& switches);
