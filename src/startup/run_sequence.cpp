// The run sequence: the extension's start-up entry point, the optional Yes/No question, the page
// list, then the wizard or (silent) a direct extraction, and finally the command.
#include "run_sequence.h"

#include <windows.h>

#include <commctrl.h>

#include "extension_library.h"
#include "extraction_driver.h"
#include "page_plan.h"
#include "resource_ids.h"
#include "run_command.h"
#include "run_state.h"
#include "switches.h"
#include "texts.h"
#include "wizard_frame.h"

namespace {

constexpr DWORD kCaptionSize = 50;

// Asks the package's question; true when the answer was Yes.
bool AskPromptQuestion() {
    char caption[kCaptionSize];
    const char* shown = gPackageHeader.Title;
    if (!shown) {
        // Without a title the caption is always the executable's own product name, even when a
        // language file is loaded.
        LoadBuiltinText(IDS_PRODUCT_NAME, caption, sizeof caption);
        shown = caption;
    }
    return MessageBoxA(GetDesktopWindow(), gPackageHeader.PromptText, shown, MB_YESNO) == IDYES;
}

} // namespace

std::int32_t RunSequence() {
    InitCommonControls();
    if (gExtensionLibrary.PackageStartup && gExtensionLibrary.PackageStartup() != 0)
        return zv::RUN_QUIET_FAILURE;

    std::int32_t status = zv::RUN_OK;
    bool successful;
    if (gRunState.Silent) {
        gPackageHeader.UseTempFolder =
            UseTempFolderAfterSwitches(gPackageHeader.UseTempFolder, AppliedSwitches());
        status = RunExtraction(nullptr);
        successful = status == zv::RUN_OK;
    } else {
        if (gPackageHeader.PromptText && !AskPromptQuestion()) return zv::RUN_OK;
        const PagePlan plan = PlanPages(gPackageHeader, AppliedSwitches());
        gRunState.PageFlags |= plan.PageFlags;
        gPackageHeader.UseTempFolder = plan.UseTempFolder;
        successful = RunWizard(plan.Pages, plan.Count) == IDC_FRAME_FINISH;
    }

    // A damaged piece fails the run whichever way it was extracted. So does, in the wizard, any
    // extraction failure that has a message: the progress page goes on to its end as always, but the
    // run then reports it and does not start the command. A cancelled run stays quiet.
    const std::int32_t extracted = gRunState.RunStatus;
    if (gRunState.PieceDamaged || (!gRunState.Silent && extracted > 0 && !gRunState.Cancelled)) {
        status = extracted;
        successful = false;
    }
    const char* command = gPackageHeader.Command;
    if (successful && !gRunState.Cancelled && gRunState.NotificationError == 0 && command && command[0])
        status = RunCommand();
    return status;
}
