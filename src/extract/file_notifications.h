// The program's answers to the cabinet reader's notifications: where each file goes, whether there is
// room for it, whether an existing file is written over, and its times, attributes and progress once
// it is written.
#pragma once
#include <cstdint>

#include "cabinet_reader.h"
#include "output_path.h"

// Answers notification `kind` (CabinetNotificationKind) about `note`. A notification that stops the
// copy leaves its status in NotificationError (status_codes.h).
std::int32_t OnCabinetNotify(std::int32_t kind, CabinetNotification* note);

// Shows "Unpacking NAME..." on the progress page and advances its bar (nothing without the page).
void ShowUnpackProgress(const char* storedName);

// Gives the written file, still open as `file`, the note's date and time (as local time), closes it,
// and gives the file at `path` the note's attributes (read-only, hidden, system, archive). `created`
// tells that the file was made where nothing was.
void ApplyFileInfo(int file, const OutputPath& path, const CabinetNotification* note, bool created);

// Starts a run's free-space checks afresh: the next file's check asks the drive.
void ForgetFreeSpace();
