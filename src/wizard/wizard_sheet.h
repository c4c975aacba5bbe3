// The wizard frame: a top-level dialog (template IDD_WIZ97SHEET) that hosts one child dialog per
// page under a painted header strip and owns Back, Next, Finish and Cancel. Frame and pages talk
// through the protocol of frame_protocol.h.
#pragma once
#include <cstdint>

#include "frame_protocol.h"

// Runs the wizard's modal loop until the frame is gone; answers a zv::WizardResult.
std::int32_t RunWizard(const WizardDescription* description);
