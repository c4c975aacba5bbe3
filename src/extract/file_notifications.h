// The program's answers to the cabinet reader's notifications: where each file goes, whether there is
// room for it, whether an existing file is written over, and its times, attributes and progress once
// it is written.
#pragma once
#include <cstdint>

#include "cabinet_reader.h"

// Statuses a notification leaves in NotificationError when it stops the copy.
enum NotificationStatus : std::int32_t {
    NOTE_NO_SPACE = 34,      // "Insufficient disk space to open the package!"
    NOTE_SPLIT_FILE = 307,   // "CRC failure.": a file that began in an earlier piece
    NOTE_PATH_TOO_LONG = 7,  // "Unable to access the specified path."
    NOTE_UNSAFE_NAME = 304,  // "Corrupt cabinet file!": a stored name that leaves the target folder
    NOTE_READER_ERROR = 300, // plus the reader's error code, when the next piece cannot be opened
};

// Answers notification `kind` (CabinetNotificationKind) about `note`.
std::int32_t OnCabinetNotify(std::int32_t kind, CabinetNotification* note);

// Shows "Unpacking NAME..." on the progress page and advances its bar (nothing without the page).
void ShowUnpackProgress(const char* storedName);

// Gives the written file at `path` the note's date and time (as local time) and its attributes
// (read-only, hidden, system, archive).
void ApplyFileInfo(char* path, const CabinetNotification* note);
