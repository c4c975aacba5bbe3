// Numbered messages: the final status message of a run and the messages the wizard's pages show.
#pragma once
#include <windows.h>

// Shows message `textNumber` with caption `captionNumber` (texts.h, LoadMessageText); the package
// title replaces the caption. Nothing in silent mode. Returns the message box's result, or 0 when
// nothing was shown.
int ShowMessage(HWND owner, unsigned textNumber, unsigned captionNumber, UINT style);
