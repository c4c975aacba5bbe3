#include "wizard_frame.h"

// The frame and its pages land with the wizard; until then a package that needs the wizard ends as
// if it had been closed without Finish: nothing is extracted and nothing is run.
int RunWizard(const WizardPage* /*pages*/, int /*count*/) {
    return 0;
}
