// The question asked before an existing file is written over while the overwrite policy is "ask".
#pragma once
#include <cstdint>

// Asks whether to write over the file at `path`. Returns the policy for later files (0 ask, 1 never,
// 2 always) and sets `overwrite` to whether this file is written over; sets Cancelled when the user
// cancels the installation.
std::uint32_t AskOverwrite(const char* path, bool* overwrite);
