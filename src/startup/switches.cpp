#include "switches.h"

#include <windows.h>

#include "file_routines.h"
#include "header_layout.h"
#include "run_state.h"
#include "switch_scanner.h"

namespace {

// /e and /f replace the header's value: absent, or a new path-sized text.
void ReplaceField(char*& field, bool present, const char* value) {
    MemFree(field);
    field = nullptr;
    if (!present) return;
    field = static_cast<char*>(MemAlloc(zv::kPathBufferSize));
    if (field) lstrcpynA(field, value, zv::kPathBufferSize);
}

} // namespace

int ApplySwitches(const char* arguments) {
    // Held across the run: ExtraArguments points into the command line, the values are copied.
    static SwitchSettings settings;
    ScanSwitches(arguments, settings);

    RunState& run = gRunState;
    if (settings.Silent) {
        run.Silent = true;
        run.OverwritePolicy = 2;
    }
    run.ExtraArguments = settings.ExtraArguments;
    run.ForceDestinationPage = settings.ForceDestinationPage;
    run.NoDestinationPage = settings.NoDestinationPage;
    run.ForceChoicePage = settings.ForceChoicePage;
    run.ForcePlainFolderPage = settings.ForcePlainFolderPage;
    run.SwitchUseTemp = settings.SwitchUseTemp;
    run.SwitchUseDestination = settings.SwitchUseDestination;
    if (settings.CommandGiven)
        ReplaceField(gPackageHeader.Command, settings.CommandPresent, settings.Command);
    if (settings.DestinationGiven)
        ReplaceField(gPackageHeader.Destination, settings.DestinationPresent, settings.Destination);
    return 0;
}
