/*
 * Runs one extraction from start to end. RunExtraction checks the typed password, has StagePieces
 * put the pieces in the staging folder, deciphers them in place when a password was typed, and
 * then calls ExtractPieces. ExtractPieces picks the target folder, makes a cabinet reader whose
 * file callbacks are timed per stage, checks that the target drive has room for everything the
 * pieces list, and copies the pieces one by one. The staged pieces are deleted after any run that
 * gets past the password check. gRunState carries the progress sink, the status, the cancel flag
 * and any notification error between these steps.
 */
#include "extraction_driver.h"

#include "cabinet_content_size.h"
#include "cabinet_reader.h"
#include "file_notifications.h"
#include "file_routines.h"
#include "fill_text.h"
#include "free_space.h"
#include "free_space_prompt.h"
#include "header_layout.h"
#include "password_protection.h"
#include "path_routines.h"
#include "piece_staging.h"
#include "progress_sink.h"
#include "resource_ids.h"
#include "run_state.h"
#include "stage_timing.h"
#include "texts.h"

namespace {

constexpr std::int32_t kProcessorKind = 1;

// Reader callbacks over the program's own routines, in the reader's signed handle types.
std::int32_t ReaderOpen(char* path, std::int32_t flags, std::int32_t permission) {
    // Opening and closing are both timed under STAGE_READER_OPEN; each timer covers its call
    // because it lives until the function returns.
    const TimedStage timed(STAGE_READER_OPEN);
    return FileOpen(path, flags, permission);
}
std::int32_t ReaderClose(std::int32_t handle) {
    const TimedStage timed(STAGE_READER_OPEN);
    return FileClose(handle);
}
std::uint32_t ReaderRead(std::int32_t handle, void* buffer, std::uint32_t count) {
    const TimedStage timed(STAGE_READER_READ);
    return FileRead(handle, buffer, count);
}
std::uint32_t ReaderWrite(std::int32_t handle, const void* buffer, std::uint32_t count) {
    const TimedStage timed(STAGE_OUTPUT_WRITE);
    return FileWrite(handle, buffer, count);
}
std::int32_t ReaderSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
    const TimedStage timed(STAGE_READER_SEEK);
    return FileSeek(handle, offset, origin);
}

// True when at least one staged piece can still be named (the staging folder was made).
bool StagingFolderKnown() {
    return gRunState.StagingFolder[0] != 0;
}

// Uses the package destination unless it is absent or UseTempFolder is set, then the staging
// folder; the folder is created and ends in a backslash so stored names can be appended.
void ChooseTargetFolder() {
    char* target = gRunState.TargetFolder;
    const char* destination = gPackageHeader.Destination;
    lstrcpynA(target, destination && !gPackageHeader.UseTempFolder ? destination : gRunState.StagingFolder,
              zv::kPathBufferSize);
    CreateFolderPath(target);
    AppendBackslash(target, zv::kPathBufferSize);
}

// Only pieces 1..PieceCount that exist are deciphered, in place, before they are read as cabinets.
void DecipherStagedPieces() {
    for (unsigned k = 1; k <= gPackageHeader.PieceCount; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        if (PathExists(path)) DecipherPieceFile(path, gRunState.PasswordText);
    }
}

void DeleteStagedPieces() {
    // Without a staging folder, no staged piece path can be named, so there is nothing to delete.
    if (!StagingFolderKnown()) return;
    for (unsigned k = 1; k <= gPackageHeader.PieceCount; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        if (PathExists(path)) DeleteFileA(path);
    }
}

void ShowSizesUnreadable(HWND window) {
    char systemRoot[MAX_PATH];
    // When the call fails the text is emptied, so cutting at byte 3 still leaves an empty drive
    // name.
    if (!GetSystemDirectoryA(systemRoot, MAX_PATH)) systemRoot[0] = 0;
    systemRoot[3] = 0; // the drive of the system folder, "C:\"
    char text[zv::kPathBufferSize];
    char message[zv::kPathBufferSize];
    LoadMessageText(IDS_SIZES_UNREADABLE, text, sizeof text);
    const char* values[] = {systemRoot};
    FillText(message, sizeof message, text, values, 1);
    MessageBoxA(window, message, gPackageHeader.Title, MB_ICONERROR | MB_OK);
}

// Extracts staged pieces 1, 2, ... with `reader` until one fails, is cancelled or is missing.
std::int32_t CopyStagedPieces(CabinetReader* reader, const CabinetError& error) {
    const ProgressSink* progress = gRunState.Progress;
    for (unsigned k = 1;; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        if (!PathExists(path)) return zv::RUN_OK;
        const int handle = FileOpen(path, FILE_OPEN_BINARY, FILE_PERMISSION_READ_WRITE);
        CabinetSummary summary;
        if (handle == -1) return zv::RUN_NOT_A_CABINET;
        if (!CabinetIsCabinet(reader, handle, &summary)) {
            FileClose(handle);
            return zv::RUN_NOT_A_CABINET;
        }
        // The close notification advances the bar by one step per file.
        if (progress) progress->ResetBar(progress->Window, summary.files);
        char name[16];
        wsprintfA(name, "kelo%u.pkg", k);
        std::int32_t status = zv::RUN_OK;
        bool copied;
        {
            const TimedStage timed(STAGE_EXTRACTION);
            copied = CabinetCopy(reader, name, gRunState.StagingFolder, 0, OnCabinetNotify, nullptr, nullptr);
        }
        if (!copied)
            status =
                gRunState.NotificationError ? gRunState.NotificationError : zv::RUN_READER_ERROR + error.code;
        FileClose(handle);
        // A cancel stops the loop even when this piece was copied without error.
        if (gRunState.Cancelled || status != zv::RUN_OK) return status;
    }
}

} // namespace

// Adds up the listed content sizes of every staged piece in turn. If any piece cannot be read, a
// message is shown and the result is false, so no copying starts.
bool CheckRequiredSpace(const char* root, HWND window) {
    std::uint32_t total = 0;
    for (unsigned k = 1;; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        if (!PathExists(path)) break;
        std::int32_t status;
        total += CabinetContentSize(path, &status);
        if (status != CONTENT_SIZE_READ) {
            ShowSizesUnreadable(window);
            return false;
        }
    }
    return EnsureFreeSpace(window, root, total);
}

std::int32_t ExtractPieces(HWND window) {
    RunState& run = gRunState;
    ChooseTargetFolder();
    SpaceCheckRoot(run.TargetFolder, run.SpaceCheckRoot);

    CabinetError error = {};
    CabinetReader* reader = CabinetCreate(MemAlloc, MemFree, ReaderOpen, ReaderRead, ReaderWrite, ReaderClose,
                                          ReaderSeek, kProcessorKind, &error);
    if (!reader) return zv::RUN_NO_READER;
    // Stays RUN_GAVE_UP when the space check fails, which RunExtraction marks as an aborted
    // extraction.
    std::int32_t status = zv::RUN_GAVE_UP;
    bool room = false;
    // A drive that is not there is no lack of space: asking to free some would never end.
    if (RootIsMissing(run.SpaceCheckRoot)) {
        status = zv::RUN_NO_SUCH_DRIVE;
    } else {
        const TimedStage timed(STAGE_CONTENT_SIZE);
        // An empty space-check root skips the check and counts as enough room.
        room = !run.SpaceCheckRoot[0] || CheckRequiredSpace(run.SpaceCheckRoot, window);
    }
    if (room) {
        // The cancel flag is cleared before copying, so only a cancel during this copy stops it.
        run.Cancelled = false;
        ForgetFreeSpace();
        status = CopyStagedPieces(reader, error);
    }
    // The reader is destroyed on every path once it has been created.
    CabinetDestroy(reader);
    return status;
}

std::int32_t RunExtraction(const ProgressSink* progress) {
    RunState& run = gRunState;
    // Returns before staging and before Progress is set, so there are no pieces to delete.
    if (gPackageHeader.PasswordDigestText && !TypedPasswordMatches()) {
        run.RunStatus = zv::RUN_WRONG_PASSWORD;
        return zv::RUN_WRONG_PASSWORD;
    }
    run.Progress = progress;
    const HWND window = progress ? progress->Window : nullptr;
    run.RunStatus = StagePieces(window);
    if (run.RunStatus != zv::RUN_OK) {
        if (run.RunStatus == zv::RUN_GAVE_UP) run.ExtractionAborted = true;
    } else if (!run.Cancelled) {
        if (run.PasswordText[0]) DecipherStagedPieces();
        run.RunStatus = ExtractPieces(window);
        if (run.RunStatus == zv::RUN_GAVE_UP) run.ExtractionAborted = true;
    }
    {
        // Deletion runs whatever the status, including after a cancel or a failed stage.
        const TimedStage timed(STAGE_DELETE_PIECES);
        DeleteStagedPieces();
    }
    // Progress is set only while the run lasts.
    run.Progress = nullptr;
    return run.RunStatus;
}
