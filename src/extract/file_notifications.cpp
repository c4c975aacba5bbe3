#include "file_notifications.h"

#include <windows.h>

#include "destination_path.h"
#include "extension_library.h"
#include "file_routines.h"
#include "fill_text.h"
#include "free_space.h"
#include "header_layout.h"
#include "message_queue.h"
#include "path_routines.h"
#include "piece_staging.h"
#include "progress_sink.h"
#include "resource_ids.h"
#include "run_state.h"
#include "texts.h"

namespace {

constexpr std::int32_t kStop = -1;
constexpr std::int32_t kPassOver = 0;
constexpr std::int32_t kGoOn = 100; // the reader goes on; an enumeration keeps its counts
constexpr std::int32_t kClosed = 1;
constexpr std::uint16_t kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// [Dialog1005] key IDC_PROGRESS_STATUS words the progress line.
constexpr char kProgressSection[] = "Dialog1005";

std::int32_t Stop(std::int32_t status) {
    gRunState.NotificationError = status;
    return kStop;
}

// The output path of the note's file, or a refusal status in NotificationError.
char* OutputPathOrStop(char* output, const char* storedName) {
    if (!StoredNameIsSafe(storedName)) {
        Stop(zv::RUN_CORRUPT_CABINET);
        return nullptr;
    }
    if (!DestinationPathFor(output, gRunState.TargetFolder, storedName)) {
        Stop(zv::RUN_PATH_TOO_LONG);
        return nullptr;
    }
    return output;
}

std::int32_t OnCopyFile(CabinetNotification* note) {
    RunState& run = gRunState;
    if (run.SpaceCheckRoot[0] && !HasFreeSpace(run.SpaceCheckRoot, static_cast<std::uint32_t>(note->size)))
        return Stop(zv::RUN_NO_SPACE);
    char path[zv::kPathBufferSize];
    if (!OutputPathOrStop(path, note->text1)) return kStop;

    if (gExtensionLibrary.UnpackFile) {
        const std::int32_t answer = gExtensionLibrary.UnpackFile(path);
        if (answer != 1) return answer;
    }
    if (PathExists(path)) {
        if (run.OverwritePolicy == OVERWRITE_ASK) {
            // Without a progress page there is no one to ask: the file is written over.
            bool overwrite = true;
            if (const ProgressSink* progress = run.Progress)
                run.OverwritePolicy = progress->AskOverwrite(progress->Window, path, &overwrite);
            if (run.Cancelled) return kStop;
            if (!overwrite) return kPassOver;
        } else if (run.OverwritePolicy == OVERWRITE_NEVER) {
            return kPassOver;
        }
    }
    if (run.Cancelled) return kStop;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    // A file the system will not create (FileOpen has shown why) ends the run with its own status
    // rather than as a cancelled decompression.
    const int file = FileOpen(path, FILE_OPEN_NEW_FILE, FILE_PERMISSION_READ_WRITE);
    return file == -1 ? Stop(zv::RUN_CANNOT_WRITE_FILE) : file;
}

std::int32_t OnCloseFile(CabinetNotification* note) {
    ShowUnpackProgress(note->text1);
    char path[zv::kPathBufferSize];
    const bool named =
        StoredNameIsSafe(note->text1) && DestinationPathFor(path, gRunState.TargetFolder, note->text1);
    FileClose(note->fileHandle);
    if (named) ApplyFileInfo(path, note);
    return kClosed;
}

// Points the reader at the next staged piece. A piece that could not be opened, or was the wrong one,
// would be offered again without end: the first failed attempt ends the copy with the reader's error.
std::int32_t OnNextCabinet(CabinetNotification* note) {
    if (note->errorCode != 0) return Stop(zv::RUN_READER_ERROR + note->errorCode);
    char path[zv::kPathBufferSize];
    StagedPiecePath(note->cabinetIndex + 1, path);
    if (static_cast<unsigned>(lstrlenA(path)) > CAB_MAX_PATH) return Stop(zv::RUN_PATH_TOO_LONG);
    lstrcpyA(note->text3, path);
    return 0;
}

} // namespace

std::int32_t OnCabinetNotify(std::int32_t kind, CabinetNotification* note) {
    DrainMessages(0);
    switch (kind) {
    case CAB_NOTE_PARTIAL_FILE:
        return Stop(zv::RUN_CRC_FAILURE);
    case CAB_NOTE_COPY_FILE:
        return OnCopyFile(note);
    case CAB_NOTE_CLOSE_FILE:
        return OnCloseFile(note);
    case CAB_NOTE_NEXT_CABINET:
        return OnNextCabinet(note);
    default:
        return kGoOn;
    }
}

void ShowUnpackProgress(const char* storedName) {
    RunState& run = gRunState;
    const ProgressSink* progress = run.Progress;
    if (!progress || run.Cancelled) return;
    const char* name = storedName;
    for (const char* p = storedName; *p; ++p)
        if (*p == '\\') name = p + 1;
    char format[kScratchTextSize];
    LoadTextOrBuiltin(kProgressSection, IDC_PROGRESS_STATUS, IDS_UNPACKING_FILE, format, sizeof format);
    const char* values[] = {name};
    FillText(run.ScratchText, kScratchTextSize, format, values, 1);
    progress->ShowLine(progress->Window, run.ScratchText);
    progress->StepBar(progress->Window);
}

void ApplyFileInfo(char* path, const CabinetNotification* note) {
    const int file = FileOpen(path, FILE_OPEN_BINARY, FILE_PERMISSION_READ);
    if (file != -1) {
        FILETIME local, universal;
        if (DosDateTimeToFileTime(note->date, note->time, &local) &&
            LocalFileTimeToFileTime(&local, &universal))
            SetFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), &universal, nullptr,
                        &universal);
        FileClose(file);
    }
    // Read-only comes last, after the times were written through a handle.
    SetFileAttributesA(path, note->attributes & kKeptAttributes);
}
