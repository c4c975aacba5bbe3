#include "piece_staging.h"

#include <windows.h>

#include "file_routines.h"
#include "folder_variables.h"
#include "free_space_prompt.h"
#include "header_layout.h"
#include "message_queue.h"
#include "password_protection.h"
#include "path_routines.h"
#include "progress_sink.h"
#include "run_state.h"

namespace {

// One queue drain and one progress step per chunk keep the wizard alive without a drain per read.
constexpr std::uint32_t kChunkSize = 262144;

// Makes the staging folder from a fresh temporary name; false when the system gives none.
bool MakeStagingFolder() {
    char* folder = gRunState.StagingFolder;
    if (!GetTempFileNameA(TempFolder(), "kelo", 0, folder)) {
        folder[0] = 0;
        return false;
    }
    DeleteFileA(folder);
    CreateFolderPath(folder);
    AppendBackslash(folder, zv::kPathBufferSize);
    return true;
}

// Copies `size` bytes from the executable's position into the staged file; the bytes delivered.
std::uint32_t CopyPiece(int source, int target, std::uint8_t* buffer, std::uint32_t size) {
    const ProgressSink* progress = gRunState.Progress;
    std::uint32_t copied = 0;
    for (std::uint32_t left = size; left && !gRunState.Cancelled;) {
        const std::uint32_t n = left < kChunkSize ? left : kChunkSize;
        const std::uint32_t delivered = FileRead(source, buffer, n);
        FileWrite(target, buffer, delivered);
        DrainMessages(0);
        copied += delivered;
        left -= n; // a short read still counts the whole chunk: the size test below catches it
        if (progress) progress->StepBar(progress->Window);
    }
    return copied;
}

} // namespace

void StagedPiecePath(unsigned number, char* path) {
    wsprintfA(path, "%skelo%d.pkg", gRunState.StagingFolder, number);
}

std::int32_t StagePieces(HWND window) {
    const zv::PackageHeader& header = gPackageHeader;
    // Without a temporary name the pieces would land in the root of the current drive.
    if (!MakeStagingFolder()) return zv::RUN_CANNOT_STAGE;
    if (!EnsureFreeSpace(window, gRunState.StagingFolder, header.TotalPieceSize)) return zv::RUN_GAVE_UP;

    char ownPath[zv::kPathBufferSize];
    GetModuleFileNameA(nullptr, ownPath, zv::kPathBufferSize);
    const int source = FileOpen(ownPath, FILE_OPEN_READ, 0);
    if (source == -1) return zv::RUN_SOURCE_UNREADABLE;
    auto* buffer = static_cast<std::uint8_t*>(MemAlloc(kChunkSize));
    if (!buffer) {
        FileClose(source);
        return zv::RUN_SOURCE_UNREADABLE;
    }
    FileSeek(source, static_cast<std::int32_t>(header.PiecesOffset), FILE_BEGIN);
    // One step per full chunk.
    const ProgressSink* progress = gRunState.Progress;
    if (progress) progress->ResetBar(progress->Window, header.TotalPieceSize / kChunkSize);

    std::int32_t status = zv::RUN_OK;
    for (unsigned k = 1; k <= header.PieceCount; ++k) {
        char path[zv::kPathBufferSize];
        StagedPiecePath(k, path);
        const int target = FileOpen(path, FILE_OPEN_STAGED_PIECE, FILE_PERMISSION_READ_WRITE);
        if (target == -1) {
            DeleteFileA(path);
            status = zv::RUN_CANNOT_STAGE;
            break;
        }
        const std::uint32_t size = header.PieceSizes[k - 1];
        const std::uint32_t copied = CopyPiece(source, target, buffer, size);
        FileClose(target);

        // After a cancel the piece is cut short on purpose; its CRC-32 then tells it apart.
        bool damaged = !gRunState.Cancelled && copied != size;
        if (!damaged && header.PieceCrcs) damaged = Crc32OfFile(path) != header.PieceCrcs[k - 1];
        if (damaged) {
            gRunState.PieceDamaged = true;
            status = zv::RUN_PIECE_DAMAGED;
            break;
        }
    }
    MemFree(buffer);
    FileClose(source);
    return status;
}
