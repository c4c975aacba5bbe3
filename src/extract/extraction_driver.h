// The single entry into extraction: password test, staging, deciphering, free space, cabinet
// extraction, and the removal of the staged pieces.
#pragma once
#include <cstdint>

#include <windows.h>

struct ProgressSink;

// Extracts the package, showing its progress through `progress` (the progress page), or through
// nothing in a silent run. Returns RUN_OK, RUN_WRONG_PASSWORD, a staging status
// (RUN_PIECE_DAMAGED, RUN_SOURCE_UNREADABLE, RUN_CANNOT_STAGE, RUN_GAVE_UP) or a status
// of ExtractPieces.
std::int32_t RunExtraction(const ProgressSink* progress);

// Extracts every staged piece into the target folder with one reader context: RUN_OK,
// RUN_NO_READER, RUN_NOT_A_CABINET, RUN_GAVE_UP, a notification's status
// (NotificationError) or RUN_READER_ERROR + the reader's error code. `window` owns its messages.
std::int32_t ExtractPieces(HWND window);

// True when the drive of `root` has room for every file of every staged piece; false when the user
// gave up or a piece could not be read for its sizes (after a message).
bool CheckRequiredSpace(const char* root, HWND window);
