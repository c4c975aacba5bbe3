// The wizard frame: shows a list of pages with Back, Next, Finish and Cancel and returns the id of
// the button that ended it.
#pragma once

#include "page_list.h"

// Runs the wizard over `count` pages; returns IDC_FRAME_FINISH when it ended through Finish.
int RunWizard(const WizardPage* pages, int count);
