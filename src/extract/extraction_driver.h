// The single entry into extraction: password test, staging, deciphering, free space, cabinet
// extraction, and the removal of the staged pieces.
#pragma once
#include <cstdint>

#include <windows.h>

// Statuses of the driver beyond those of staging and of the notifications.
enum ExtractionStatus : std::int32_t {
    EXTRACT_NO_READER = 9,       // "Unable to start the decompression process!"
    EXTRACT_NOT_A_CABINET = 10,  // "The EXE file has been corrupted.  Unable to continue."
    EXTRACT_WRONG_PASSWORD = 35, // "Security error! Invalid password."
    EXTRACT_READER_ERROR = 300,  // plus the reader's error code
    EXTRACT_GAVE_UP = -10,       // the user chose Cancel at a free-space message
};

// Extracts the package; `window` is the progress page, or null in a silent run. Returns 0, 35, a
// staging status (2, 5, 6, -10) or a status of ExtractPieces.
std::int32_t RunExtraction(HWND window);

// Extracts every staged piece into the target folder with one reader context: 0, 9, 10, -10, a
// notification's status (NotificationError) or 300 + the reader's error code.
std::int32_t ExtractPieces(HWND window);

// True when the drive of `root` has room for every file of every staged piece; false when the user
// gave up or a piece could not be read for its sizes (after a message).
bool CheckRequiredSpace(const char* root, HWND window);
