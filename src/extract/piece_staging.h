// Staging: every piece is copied out of the executable into "kelo<k>.pkg" in a fresh staging folder
// under the temporary folder and checked against the header's size and CRC-32.
#pragma once
#include <cstdint>

#include <windows.h>

// RUN_OK, RUN_PIECE_DAMAGED (PieceDamaged set), RUN_SOURCE_UNREADABLE, RUN_CANNOT_STAGE
// or RUN_GAVE_UP. `window` owns the free-space message (the progress page, or null); the bar
// advances through RunState::Progress, one step per chunk.
std::int32_t StagePieces(HWND window);

// The full path of staged piece `number` (1-based) in `path` (260 bytes).
void StagedPiecePath(unsigned number, char* path);
