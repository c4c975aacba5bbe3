// The spine of the program: start-up, the run sequence and the ending.
#pragma once
#include <cstdint>

#include <windows.h>

// The process entry point: prepares the process, reads the package, runs the sequence and ends the
// process through the clean-up. Never returns.
extern "C" void StartProgram();

// The optional Yes/No question, then the wizard or a silent extraction, then the command.
std::int32_t RunSequence();

// Shows message `textNumber` with caption `captionNumber` (the package title replaces the caption);
// nothing in silent mode. Returns the message box's result, or 0 when nothing was shown.
int ShowMessage(HWND owner, unsigned textNumber, unsigned captionNumber, UINT style);
