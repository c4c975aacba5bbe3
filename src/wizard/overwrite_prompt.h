// The question asked before an existing file is written over while the overwrite policy is "ask".
#pragma once
#include <cstdint>

#include <windows.h>

// Asks, over the wizard of `progressPage` (or without owner when it is null), whether to write over
// the file at `path`. Returns the policy for later files (OverwriteMode) and sets `overwrite` to
// whether this file is written over; sets RunState::Cancelled when the user cancels the installation.
std::uint32_t AskOverwrite(HWND progressPage, const char* path, bool* overwrite);
