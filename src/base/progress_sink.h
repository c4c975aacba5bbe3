// What an extraction shows while it works, and the question it asks before it writes over a file.
// Extraction calls these through the sink; the wizard's progress page implements them
// (wizard/progress_display.h). A silent run has no sink: nothing is shown, and a file that exists
// is written over without a question (the silent run's policy is "always" in any case).
#pragma once
#include <windows.h>

#include <cstdint>

struct ProgressSink {
    // The progress page: owner of the extraction's messages and of the overwrite prompt.
    HWND Window;
    // The bar now covers `steps` steps: position 0, one step at a time.
    void (*ResetBar)(HWND window, std::uint32_t steps);
    // The bar advances one step.
    void (*StepBar)(HWND window);
    // The progress line now reads `text`.
    void (*ShowLine)(HWND window, const char* text);
    // Asks whether to write over the file at `path` while the policy is "ask". Returns the policy
    // for later files (OverwriteMode) and sets `overwrite` to whether this file is written over;
    // sets RunState::Cancelled when the user cancels the installation.
    std::uint32_t (*AskOverwrite)(HWND window, const char* path, bool* overwrite);
};
