// The wizard as the run sequence sees it: a list of pages shown with Back, Next, Finish and Cancel;
// the result is the id of the button that ended it.
#pragma once
#include <cstdint>

// Dialog templates of the pages.
enum WizardDialog : unsigned {
    DIALOG_WELCOME = 1000,
    DIALOG_LICENCE = 1001,
    DIALOG_FOLDER = 1002,
    DIALOG_PASSWORD = 1003,
    DIALOG_PROGRESS = 1005,
    DIALOG_FINISH = 1006,
    DIALOG_FOLDER_CHOICE = 1007,
};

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
    unsigned Dialog;
    unsigned Style;
};

// Runs the wizard over `count` pages; returns 12325 when it ended through Finish.
int RunWizard(const WizardPage* pages, int count);
