#include "file_notifications.h"

#include <windows.h>

#include "extension_library.h"
#include "file_routines.h"
#include "fill_text.h"
#include "free_space.h"
#include "header_layout.h"
#include "message_queue.h"
#include "output_path.h"
#include "piece_staging.h"
#include "progress_sink.h"
#include "resource_ids.h"
#include "run_state.h"
#include "stage_timing.h"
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

// The free space last queried on the space-check root, less what the files created since may take;
// known is false until the first query of a run.
struct FreeSpaceEstimate {
    bool known;
    ULONGLONG bytes;
};
FreeSpaceEstimate gFreeSpace;

// A file takes at most its size rounded up to this (the largest cluster of the common file
// systems), and its folder entry at most one more, so the estimate never promises more room than
// the drive has.
constexpr ULONGLONG kLargestCluster = 65536;

// The file the copy notification opened, the path it was created at and whether nothing was there
// before: the close notification sets its times through that handle and its attributes at that path.
// No file is held while the handle is 0, which no opened file has (and it keeps the stub free of
// initialised data).
int gOutputHandle;
OutputPath gOutputPath;
bool gOutputIsNew;

std::int32_t Stop(std::int32_t status) {
    gRunState.NotificationError = status;
    return kStop;
}

// True when the drive of the space-check root has room for a file of `size` bytes. The drive is
// asked again only when the estimate falls short, so a file that does not fit is always judged by
// the system's own figure.
bool RoomForFile(const char* root, std::uint32_t size) {
    const ULONGLONG taken = (size / kLargestCluster + 2) * kLargestCluster;
    if (!gFreeSpace.known || gFreeSpace.bytes < taken) {
        ULARGE_INTEGER freeForCaller, total, totalFree;
        if (!QueryDiskSpace(root, &freeForCaller, &total, &totalFree)) return false;
        gFreeSpace = {true, freeForCaller.QuadPart};
        if (gFreeSpace.bytes < size) return false;
    }
    gFreeSpace.bytes = gFreeSpace.bytes < taken ? 0 : gFreeSpace.bytes - taken;
    return true;
}

// Sets the note's date and time, taken as local time, as the creation and last-write times of the
// open file.
void SetFileTimes(int file, const CabinetNotification* note) {
    FILETIME local, universal;
    if (DosDateTimeToFileTime(note->date, note->time, &local) && LocalFileTimeToFileTime(&local, &universal))
        SetFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), &universal, nullptr, &universal);
}

std::int32_t OnCopyFile(CabinetNotification* note) {
    RunState& run = gRunState;
    bool room;
    {
        const TimedStage timed(STAGE_FREE_SPACE);
        room =
            !run.SpaceCheckRoot[0] || RoomForFile(run.SpaceCheckRoot, static_cast<std::uint32_t>(note->size));
    }
    if (!room) return Stop(zv::RUN_NO_SPACE);
    OutputPath& path = gOutputPath;
    gOutputHandle = 0;
    const int refusal =
        OutputPathFor(path, run.TargetFolder, note->text1, note->attributes & CAB_ATTRIBUTE_UTF8_NAME);
    if (refusal) return Stop(refusal);

    // The extension library and the prompt get the path as the ANSI code page spells it.
    if (gExtensionLibrary.UnpackFile) {
        const std::int32_t answer = gExtensionLibrary.UnpackFile(path.text);
        if (answer != 1) return answer;
    }
    // One look at the path tells whether something is there and whether it is read-only.
    DWORD attributes = OutputAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (run.OverwritePolicy == OVERWRITE_ASK) {
            // Without a progress page there is no one to ask: the file is written over.
            bool overwrite = true;
            if (const ProgressSink* progress = run.Progress) {
                run.OverwritePolicy = progress->AskOverwrite(progress->Window, path.text, &overwrite);
                attributes = OutputAttributes(path); // the file may have changed while the user chose
            }
            if (run.Cancelled) return kStop;
            if (!overwrite) return kPassOver;
        } else if (run.OverwritePolicy == OVERWRITE_NEVER) {
            return kPassOver;
        }
    }
    if (run.Cancelled) return kStop;
    const TimedStage timed(STAGE_OUTPUT_CREATE);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetOutputAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    gOutputIsNew = attributes == INVALID_FILE_ATTRIBUTES;
    gOutputHandle = OpenOutputFile(path, FILE_OPEN_NEW_FILE);
    // A file the system will not create (FileOpen has shown why) ends the run with its own status
    // rather than as a cancelled decompression.
    return gOutputHandle == -1 ? Stop(zv::RUN_CANNOT_WRITE_FILE) : gOutputHandle;
}

std::int32_t OnCloseFile(CabinetNotification* note) {
    // A name flagged UTF-8 is shown as the ANSI code page spells it.
    ShowUnpackProgress(note->attributes & CAB_ATTRIBUTE_UTF8_NAME ? gOutputPath.text : note->text1);
    if (note->fileHandle != gOutputHandle) {
        // Not the file this receiver opened: it is only closed.
        FileClose(note->fileHandle);
        return kClosed;
    }
    gOutputHandle = 0;
    const TimedStage timed(STAGE_FILE_INFO);
    ApplyFileInfo(note->fileHandle, gOutputPath, note, gOutputIsNew);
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
    {
        const TimedStage timed(STAGE_DRAIN);
        DrainMessagesWhenDue();
    }
    switch (kind) {
    case CAB_NOTE_PARTIAL_FILE:
        return Stop(zv::RUN_CRC_FAILURE);
    case CAB_NOTE_COPY_FILE: {
        const TimedStage timed(STAGE_NOTIFY_COPY);
        return OnCopyFile(note);
    }
    case CAB_NOTE_CLOSE_FILE: {
        const TimedStage timed(STAGE_NOTIFY_CLOSE);
        return OnCloseFile(note);
    }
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

void ApplyFileInfo(int file, const OutputPath& path, const CabinetNotification* note, bool created) {
    // The times go through the handle that wrote the file, before it is closed: opening the file a
    // second time only to set them cost more than writing a small file.
    SetFileTimes(file, note);
    FileClose(file);
    // Read-only comes last, after the times were written through a handle. A file created where
    // nothing was has the archive attribute alone already; one written over may keep others (hidden,
    // under Wine), so it is always set.
    const DWORD attributes = note->attributes & kKeptAttributes;
    if (!created || attributes != FILE_ATTRIBUTE_ARCHIVE) SetOutputAttributes(path, attributes);
}

void ForgetFreeSpace() {
    gFreeSpace = {};
}
