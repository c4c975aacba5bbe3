// Staging: every piece is copied out of the executable into "kelo<k>.pkg" in a fresh staging folder
// under the temporary folder and checked against the header's size and CRC-32.
#pragma once
#include <cstdint>

#include <windows.h>

// Progress bar of the progress page.
inline constexpr int kProgressBarControl = 1008;

// 0, RUN_PIECE_DAMAGED (PieceDamaged set), EXTRACT_SOURCE_UNREADABLE, EXTRACT_CANNOT_STAGE or
// EXTRACT_GAVE_UP. `window` is the progress page, or null.
std::int32_t StagePieces(HWND window);

// The full path of staged piece `number` (1-based) in `path` (260 bytes).
void StagedPiecePath(unsigned number, char* path);
