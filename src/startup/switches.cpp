#include "switches.h"

#include <windows.h>

#include "file_routines.h"
#include "header_layout.h"
#include "run_state.h"

namespace {

// Held across the run: ExtraArguments points into the command line, the values are copied.
SwitchSettings gSettings;

// /e and /f replace the header's value: absent, or a new path-sized text.
void ReplaceField(char*& field, bool present, const char* value) {
    MemFree(field);
    field = nullptr;
    if (!present) return;
    field = static_cast<char*>(MemAlloc(zv::kPathBufferSize));
    if (field) lstrcpynA(field, value, zv::kPathBufferSize);
}

} // namespace

void ApplySwitches(const char* arguments) {
    ScanSwitches(arguments, gSettings);
    if (gSettings.Silent) {
        gRunState.Silent = true;
        gRunState.OverwritePolicy = OVERWRITE_ALWAYS;
    }
    if (gSettings.CommandGiven)
        ReplaceField(gPackageHeader.Command, gSettings.CommandPresent, gSettings.Command);
    if (gSettings.DestinationGiven)
        ReplaceField(gPackageHeader.Destination, gSettings.DestinationPresent, gSettings.Destination);
}

const SwitchSettings& AppliedSwitches() {
    return gSettings;
}
