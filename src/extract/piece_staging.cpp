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
#include "stage_timing.h"

namespace {

// One progress step per chunk, and a queue drain when one is due, keep the wizard alive without a
// drain per read.
constexpr std::uint32_t kChunkSize = 262144;

// What one piece's copy delivered: its byte count, the CRC-32 of those bytes, and whether every byte
// read reached the staged file.
struct PieceCopy {
    std::uint32_t bytes;
    std::uint32_t crc;
    bool written;
};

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

// Copies `size` bytes from the executable's position into the staged file. The CRC-32 is taken of
// the bytes on their way through the buffer: the staged file holds exactly them when every write
// took all its bytes, so it need not be read back.
PieceCopy CopyPiece(int source, int target, std::uint8_t* buffer, const zv::Crc32WordTable& words,
                    std::uint32_t size) {
    const ProgressSink* progress = gRunState.Progress;
    // Field by field: as one initialiser the optimiser may keep the three values as a writable
    // template in a data section of its own, which the stub does not have.
    PieceCopy copy;
    copy.bytes = 0;
    copy.crc = 0xFFFFFFFFu;
    copy.written = true;
    for (std::uint32_t left = size; left && !gRunState.Cancelled;) {
        const std::uint32_t n = left < kChunkSize ? left : kChunkSize;
        std::uint32_t delivered;
        {
            const TimedStage timed(STAGE_STAGING_READ);
            delivered = FileRead(source, buffer, n);
        }
        {
            const TimedStage timed(STAGE_STAGING_WRITE);
            if (FileWrite(target, buffer, delivered) != delivered) copy.written = false;
        }
        {
            const TimedStage timed(STAGE_STAGING_CRC);
            copy.crc = zv::Crc32UpdateWords(words, buffer, delivered, copy.crc);
        }
        {
            const TimedStage timed(STAGE_DRAIN);
            DrainMessagesWhenDue();
        }
        copy.bytes += delivered;
        left -= n; // a short read still counts the whole chunk: the size test below catches it
        if (progress) progress->StepBar(progress->Window);
    }
    copy.crc = ~copy.crc;
    return copy;
}

} // namespace

void StagedPiecePath(unsigned number, char* path) {
    wsprintfA(path, "%skelo%u.pkg", gRunState.StagingFolder, number);
}

std::int32_t StagePieces(HWND window) {
    const TimedStage timed(STAGE_STAGING);
    const zv::PackageHeader& header = gPackageHeader;
    // Without a temporary name the pieces would land in the root of the current drive.
    if (!MakeStagingFolder()) return zv::RUN_CANNOT_STAGE;
    if (!EnsureFreeSpace(window, gRunState.StagingFolder, header.TotalPieceSize)) return zv::RUN_GAVE_UP;

    char ownPath[zv::kPathBufferSize];
    GetModuleFileNameA(nullptr, ownPath, zv::kPathBufferSize);
    const int source = FileOpen(ownPath, FILE_OPEN_READ, 0);
    if (source == -1) return zv::RUN_SOURCE_UNREADABLE;
    auto* buffer = static_cast<std::uint8_t*>(MemAlloc(kChunkSize));
    // The CRC-32 four bytes a step: the byte table's 1 KiB grows to 4 KiB for the staging run.
    zv::Crc32Table* table = AcquireCrc32Table();
    auto* words = static_cast<zv::Crc32WordTable*>(MemAlloc(sizeof(zv::Crc32WordTable)));
    if (!buffer || !table || !words) {
        MemFree(words);
        MemFree(table);
        MemFree(buffer);
        FileClose(source);
        return zv::RUN_SOURCE_UNREADABLE;
    }
    zv::BuildCrc32WordTable(*table, *words);
    MemFree(table);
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
        const PieceCopy copy = CopyPiece(source, target, buffer, *words, size);
        FileClose(target);

        // After a cancel the piece is cut short on purpose; its CRC-32 then tells it apart. A staged
        // file that did not take every byte differs from the bytes checked, and is damaged too.
        bool damaged = (!gRunState.Cancelled && copy.bytes != size) || !copy.written;
        if (!damaged && header.PieceCrcs) damaged = copy.crc != header.PieceCrcs[k - 1];
        if (damaged) {
            gRunState.PieceDamaged = true;
            status = zv::RUN_PIECE_DAMAGED;
            break;
        }
    }
    MemFree(words);
    MemFree(buffer);
    FileClose(source);
    return status;
}
