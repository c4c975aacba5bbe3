// The wizard's page list as the run sequence plans it: the pages' dialog templates and styles, and
// the PageFlags bits that tell the pages which others are in the wizard. Portable.
#pragma once
#include <cstdint>

// RunState::PageFlags bits.
enum PageFlag : std::uint32_t {
    PAGE_FLAG_WELCOME = 1,
    PAGE_FLAG_LICENCE = 2,
    PAGE_FLAG_PASSWORD = 4,
    PAGE_FLAG_DESTINATION = 8,
};

inline constexpr unsigned PAGE_STYLE_SIDE_IMAGE = 2; // welcome and finish pages
inline constexpr int kMaxWizardPages = 7;

struct WizardPage {
    unsigned Dialog; // the page's dialog template (resource_ids.h)
    unsigned Style;
};
