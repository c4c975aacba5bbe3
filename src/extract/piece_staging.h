// Staging: every piece is copied out of the executable into "kelo<k>.pkg" in a fresh staging folder
// under the temporary folder and checked against the header's size and CRC-32.
#pragma once
#include <cstdint>

#include <windows.h>

// Progress bar of the progress page.
inline constexpr int kProgressBarControl = 1008;

// Status codes of staging.
enum StagingStatus : std::int32_t {
    STAGE_SOURCE_UNREADABLE = 5, // "Unable to access the source file!"
    STAGE_CANNOT_CREATE = 6,     // "Unable to create the cabinet file!"
    STAGE_GAVE_UP = -10,         // the user chose Cancel at the free-space message
};

// 0, RUN_PIECE_DAMAGED (PieceDamaged set), 5, 6 or -10. `window` is the progress page, or null.
std::int32_t StagePieces(HWND window);

// The full path of staged piece `number` (1-based) in `path` (260 bytes).
void StagedPiecePath(unsigned number, char* path);
