// The command-line switches /a /c /d /e /f /p /px /pd /pdx /s, applied after the header was read.
#pragma once

// Applies the switches in `arguments` to RunState and the header; it cannot fail.
int ApplySwitches(const char* arguments);
