// The run sequence: the extension's start-up entry point, the optional Yes/No question, the page
// list, then the wizard or (silent) a direct extraction, and finally the command.
#include "run_sequence.h"

#include <commctrl.h>

#include "blob_records.h"
#include "extraction_driver.h"
#include "header_layout.h"
#include "language_file.h"
#include "run_command.h"
#include "run_state.h"
#include "wizard_frame.h"

namespace {

constexpr int kFinishButton = 12325; // the wizard result of a run that ended through Finish

// Asks the package's question; true when the answer was Yes.
bool AskPromptQuestion() {
    char caption[50];
    const char* shown = gPackageHeader.Title;
    if (!shown) {
        // Without a title the caption is always the executable's own product name, even when a
        // language file is loaded.
        LoadBuiltinText(CAPTION_PRODUCT, caption, sizeof caption);
        shown = caption;
    }
    return MessageBoxA(GetDesktopWindow(), gPackageHeader.PromptText, shown, MB_YESNO) == IDYES;
}

void ApplyTempFolderSwitches() {
    if (gRunState.SwitchUseTemp)
        gPackageHeader.UseTempFolder = 1;
    else if (gRunState.SwitchUseDestination)
        gPackageHeader.UseTempFolder = 0;
}

// Builds the wizard's page list in order; returns the number of pages.
int BuildPageList(WizardPage* pages) {
    const zv::PackageHeader& h = gPackageHeader;
    RunState& run = gRunState;
    int n = 0;
    if ((h.WelcomeText || h.WelcomeTriggers) && !(h.OptionFlags & zv::OPTION_NO_WELCOME_PAGE)) {
        pages[n++] = {DIALOG_WELCOME, PAGE_STYLE_SIDE_IMAGE};
        run.PageFlags |= PAGE_FLAG_WELCOME;
    }
    if (h.LicenceText) {
        pages[n++] = {DIALOG_LICENCE, 0};
        run.PageFlags |= PAGE_FLAG_LICENCE;
    }
    if (h.PasswordDigestText) {
        pages[n++] = {DIALOG_PASSWORD, 0};
        run.PageFlags |= PAGE_FLAG_PASSWORD;
    }
    if (!run.NoDestinationPage && ((h.Destination && h.AskDestination) || run.ForceDestinationPage)) {
        // The variant is chosen from the header's value, before the switches /d and /c apply.
        const bool plain = run.ForcePlainFolderPage || (!h.UseTempFolder && !run.ForceChoicePage);
        pages[n++] = {plain ? DIALOG_FOLDER : DIALOG_FOLDER_CHOICE, 0};
        run.PageFlags |= PAGE_FLAG_DESTINATION;
    }
    ApplyTempFolderSwitches();
    pages[n++] = {DIALOG_PROGRESS, 0};
    if (!h.Command) pages[n++] = {DIALOG_FINISH, PAGE_STYLE_SIDE_IMAGE};
    return n;
}

} // namespace

std::int32_t RunSequence() {
    InitCommonControls();
    if (gExtensionLibrary.PackageStartup && gExtensionLibrary.PackageStartup() != 0)
        return RUN_SILENT_FAILURE;

    std::int32_t status = RUN_OK;
    bool successful;
    if (gRunState.Silent) {
        ApplyTempFolderSwitches();
        status = RunExtraction(nullptr);
        successful = status == RUN_OK;
    } else {
        if (gPackageHeader.PromptText && !AskPromptQuestion()) return RUN_OK;
        WizardPage pages[kMaxWizardPages];
        const int count = BuildPageList(pages);
        successful = RunWizard(pages, count) == kFinishButton;
    }

    if (gRunState.PieceDamaged) {
        status = gRunState.RunStatus;
        successful = false;
    }
    const char* command = gPackageHeader.Command;
    if (successful && !gRunState.Cancelled && gRunState.NotificationError == 0 && command && command[0])
        status = RunCommand();
    return status;
}
