// The single entry into extraction: password test, staging, deciphering, free space, cabinet
// extraction, and the removal of the staged pieces.
#pragma once
#include <cstdint>

#include <windows.h>

#include "extraction_status.h"

// Extracts the package; `window` is the progress page, or null in a silent run. Returns 0, 35, a
// staging status (2, 5, 6, -10) or a status of ExtractPieces.
std::int32_t RunExtraction(HWND window);

// Extracts every staged piece into the target folder with one reader context: 0, 9, 10, -10, a
// notification's status (NotificationError) or 300 + the reader's error code.
std::int32_t ExtractPieces(HWND window);

// True when the drive of `root` has room for every file of every staged piece; false when the user
// gave up or a piece could not be read for its sizes (after a message).
bool CheckRequiredSpace(const char* root, HWND window);
