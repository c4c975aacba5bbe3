/*
 * Loads a numbered text and its caption and shows them in a message box unless the run is silent.
 */
#include "show_message.h"

#include "run_state.h"
#include "texts.h"

namespace {

constexpr DWORD kMessageTextSize = 512;
constexpr DWORD kCaptionSize = 50;

} // namespace

int ShowMessage(HWND owner, unsigned textNumber, unsigned captionNumber, UINT style) {
    if (gRunState.Silent) return 0;
    char text[kMessageTextSize];
    char caption[kCaptionSize];
    // Texts longer than the buffers are cut to fit, so the caption holds at most 49 characters.
    LoadMessageText(textNumber, text, sizeof text);
    LoadMessageText(captionNumber, caption, sizeof caption);
    // A title of any length replaces the caption whole.
    const char* shownCaption = gPackageHeader.Title ? gPackageHeader.Title : caption;
    return MessageBoxA(owner, text, shownCaption, style);
}
