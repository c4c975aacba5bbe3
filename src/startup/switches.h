// The command-line switches /a /c /d /e /f /p /px /pd /pdx /s, applied after the header was read.
#pragma once

#include "switch_scanner.h"

// Applies the switches in `arguments` to RunState and the header; it cannot fail.
void ApplySwitches(const char* arguments);

// The switches of this run, as the run sequence and the command read them; all clear when the
// command line had none.
const SwitchSettings& AppliedSwitches();
