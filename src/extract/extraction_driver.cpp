#include "extraction_driver.h"

#include <windows.h>

#include <commctrl.h>

#include "cabinet_content_size.h"
#include "cabinet_reader.h"
#include "file_notifications.h"
#include "file_routines.h"
#include "folder_variables.h"
#include "free_space.h"
#include "free_space_prompt.h"
#include "header_layout.h"
#include "message_text.h"
#include "password_protection.h"
#include "piece_staging.h"
#include "run_command.h"
#include "run_state.h"

namespace {

constexpr unsigned kSizesUnreadableText = 318; // "There is not enough space on drive %s ..."
constexpr std::int32_t kProcessorKind = 1;

// Reader callbacks over the program's own routines, in the reader's signed handle types.
std::int32_t ReaderOpen(char* path, std::int32_t flags, std::int32_t permission) {
    return FileOpen(path, flags, permission);
}
std::int32_t ReaderClose(std::int32_t handle) {
    return FileClose(handle);
}

// True when at least one staged piece can still be named (the staging folder was made).
bool StagingFolderKnown() {
    return gRunState.StagingFolder[0] != 0;
}

void ChooseTargetFolder() {
    char* target = gRunState.TargetFolder;
    const char* destination = gPackageHeader.Destination;
    lstrcpynA(target, destination && !gPackageHeader.UseTempFolder ? destination : gRunState.StagingFolder,
              zv::kPathBufferSize);
    CreateFolderPath(target);
    AppendBackslash(target, zv::kPathBufferSize);
}

void DecipherStagedPieces() {
    for (unsigned k = 1; k <= gPackageHeader.PieceCount; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        if (PathExists(path)) DecipherPieceFile(path, gRunState.PasswordText);
    }
}

void DeleteStagedPieces() {
    if (!StagingFolderKnown()) return;
    for (unsigned k = 1; k <= gPackageHeader.PieceCount; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        if (PathExists(path)) DeleteFileA(path);
    }
}

void ShowSizesUnreadable(HWND window) {
    char systemRoot[MAX_PATH];
    if (!GetSystemDirectoryA(systemRoot, MAX_PATH)) systemRoot[0] = 0;
    systemRoot[3] = 0; // the drive of the system folder, "C:\"
    char text[zv::kPathBufferSize];
    char message[zv::kPathBufferSize];
    LoadMessageText(kSizesUnreadableText, text, sizeof text);
    const char* values[] = {systemRoot};
    FillText(message, sizeof message, text, values, 1);
    MessageBoxA(window, message, gPackageHeader.Title, MB_ICONERROR | MB_OK);
}

// Extracts staged pieces 1, 2, ... with `reader` until one fails, is cancelled or is missing.
std::int32_t CopyStagedPieces(CabinetReader* reader, const CabinetError& error, HWND window) {
    for (unsigned k = 1;; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        if (!PathExists(path)) return RUN_OK;
        const int handle = FileOpen(path, FILE_OPEN_BINARY, 0x180);
        CabinetSummary summary;
        if (handle == -1) return EXTRACT_NOT_A_CABINET;
        if (!CabinetIsCabinet(reader, handle, &summary)) {
            FileClose(handle);
            return EXTRACT_NOT_A_CABINET;
        }
        if (window) {
            SendDlgItemMessageA(window, kProgressBarControl, PBM_SETRANGE, 0, MAKELPARAM(0, summary.files));
            SendDlgItemMessageA(window, kProgressBarControl, PBM_SETSTEP, 1, 0);
            SendDlgItemMessageA(window, kProgressBarControl, PBM_SETPOS, 0, 0);
        }
        char name[16];
        wsprintfA(name, "kelo%d.pkg", k);
        std::int32_t status = RUN_OK;
        if (!CabinetCopy(reader, name, gRunState.StagingFolder, 0, OnCabinetNotify, nullptr, nullptr))
            status =
                gRunState.NotificationError ? gRunState.NotificationError : EXTRACT_READER_ERROR + error.code;
        FileClose(handle);
        if (gRunState.Cancelled || status != RUN_OK) return status;
    }
}

} // namespace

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
    CabinetReader* reader = CabinetCreate(MemAlloc, MemFree, ReaderOpen, FileRead, FileWrite, ReaderClose,
                                          FileSeek, kProcessorKind, &error);
    if (!reader) return EXTRACT_NO_READER;
    std::int32_t status = EXTRACT_GAVE_UP;
    if (!run.SpaceCheckRoot[0] || CheckRequiredSpace(run.SpaceCheckRoot, window)) {
        run.Cancelled = false;
        status = CopyStagedPieces(reader, error, window);
    }
    CabinetDestroy(reader);
    return status;
}

std::int32_t RunExtraction(HWND window) {
    RunState& run = gRunState;
    if (gPackageHeader.PasswordDigestText &&
        ComputePasswordDigest(run.PasswordText) != gPackageHeader.PasswordDigest) {
        run.RunStatus = EXTRACT_WRONG_PASSWORD;
        return EXTRACT_WRONG_PASSWORD;
    }
    run.RunStatus = StagePieces(window);
    if (run.RunStatus != RUN_OK) {
        if (run.RunStatus == EXTRACT_GAVE_UP) run.ExtractionAborted = true;
    } else if (!run.Cancelled) {
        if (run.PasswordText[0]) DecipherStagedPieces();
        run.RunStatus = ExtractPieces(window);
        if (run.RunStatus == EXTRACT_GAVE_UP) run.ExtractionAborted = true;
    }
    DeleteStagedPieces();
    return run.RunStatus;
}
