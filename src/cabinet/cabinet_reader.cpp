#include "cabinet_reader.h"

#include "cabinet_checksum.h"
#include "decompressor.h"

// How a copy walks a cabinet set
//
//   CabinetCopy(first cabinet)
//     normal mode: every entry whose folder lies in this cabinet -> CAB_NOTE_COPY_FILE
//                  entries begun in an earlier cabinet (0xFFFD, 0xFFFF) -> CAB_NOTE_PARTIAL_FILE, passed over
//     a file runs out of data blocks in this cabinet
//       -> MoveToNextCabinet: CAB_NOTE_NEXT_CABINET (repeated, with the error, until a cabinet opens)
//          skip the entries that continue files passed over earlier, take the current file's new entry
//       -> `continuing` mode: only entries continued from the previous cabinet -> CAB_NOTE_COPY_FILE;
//          the first entry of a folder that starts in this cabinet ends the copy. Those files are left
//          to a later CabinetCopy of this cabinet, which starts in normal mode.
//
// Two handles stay open on the current cabinet: the list handle reads the header and the file list in
// sequence, the data handle reads folder entries and data blocks at absolute positions, so the list is
// never repositioned while a folder is decoded.

namespace {

using cabinet_detail::HasCabinetSignature;
using cabinet_detail::Le16;
using cabinet_detail::Le32;
using cabinet_detail::PutLe16;

constexpr std::uint32_t kNameBuffer = CAB_MAX_NAME + 1;
// Reserve-derived sizes before the first cabinet: outside every 16-bit size a cabinet can give.
constexpr std::uint32_t kNotKept = 0xFFFFFFFF;
constexpr std::uint32_t kNoFolder = 0xFFFF;
// Outside every 16-bit cabinet index: the next cabinet after index 0xFFFE must really be 0xFFFF.
constexpr std::uint32_t kAnyCabinet = 0xFFFFFFFF;

} // namespace

struct CabinetReader {
    CabinetError* error;
    CabinetCallbacks io;
    std::int32_t processorKind;
    CabinetNotify notify; // during CabinetCopy
    void* user;

    std::int32_t listHandle; // -1 when closed
    std::int32_t dataHandle;
    std::uint8_t header[CAB_HEADER_SIZE];
    std::uint32_t firstFolderEntry;
    std::uint32_t headerReserveSize; // kNotKept before the first cabinet
    std::uint8_t* headerReserve;
    std::uint32_t folderEntrySize; // fixed by the first cabinet the context opens
    std::uint32_t dataHeaderSize;
    std::uint8_t* folderEntry;
    std::uint8_t* dataHeader;

    char fileName[kNameBuffer];
    char previousCabinet[kNameBuffer];
    char previousDisk[kNameBuffer];
    char nextCabinet[kNameBuffer];
    char nextDisk[kNameBuffer];
    char cabinetPath[CAB_MAX_PATH + 1];
    char joinedPath[CAB_MAX_PATH + CAB_MAX_NAME + 1];

    std::uint8_t fileEntry[CAB_FILE_ENTRY_SIZE];
    std::int32_t output; // handle of the file being written, -1 when none

    std::uint32_t currentFolder; // kNoFolder when none
    std::uint16_t blocksLeft;    // data blocks of the current folder still unread in this cabinet
    std::uint32_t blockOffset;   // uncompressed bytes of the current folder before the current block
    std::uint16_t filesLeft;     // file entries still unread in this cabinet
    std::uint16_t skippedContinuing;
    bool continuing;

    Decompressor codec;
    CabinetNotification note;
};

namespace {

bool Fail(CabinetReader* r, CabinetErrorCode code, std::int32_t detail = 0) {
    r->error->code = code;
    r->error->detail = detail;
    r->error->seen = 1;
    return false;
}

// The length of a text of at most `limit` characters, or limit + 1 when it has no terminator there.
std::uint32_t TextLength(const char* text, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n <= limit && text[n])
        ++n;
    return n;
}

// Copies a text that fits `capacity` characters; false (nothing copied) when it does not.
bool CopyText(char* to, const char* from, std::uint32_t capacity) {
    const std::uint32_t n = TextLength(from, capacity);
    if (n > capacity) return false;
    memcpy(to, from, n + 1);
    return true;
}

bool ReadAll(CabinetReader* r, std::int32_t handle, void* buffer, std::uint32_t count) {
    return r->io.read(handle, buffer, count) == count;
}

CodecEnvironment CodecEnvironmentOf(const CabinetReader* r) {
    return {r->io.allocate, r->io.release, r->processorKind};
}

std::uint16_t HeaderField(const CabinetReader* r, std::uint32_t at) {
    return Le16(r->header + at);
}

// Closes the data handle, then the list handle, when open; true when both closes succeeded.
bool CloseCabinetHandles(CabinetReader* r) {
    bool ok = true;
    if (r->dataHandle != -1) ok &= r->io.close(r->dataHandle) == 0;
    if (r->listHandle != -1) ok &= r->io.close(r->listHandle) == 0;
    r->dataHandle = r->listHandle = -1;
    return ok;
}

// Reads a zero-terminated name of at most 255 characters at the list position and leaves the list
// just after its terminator. A name that ends nowhere in the bytes read is corrupt.
bool ReadCabinetString(CabinetReader* r, char* text) {
    const std::int32_t start = r->io.seek(r->listHandle, 0, CABINET_SEEK_CUR);
    if (start == -1) return Fail(r, CAB_ERR_CORRUPT);
    const std::uint32_t got = r->io.read(r->listHandle, text, kNameBuffer);
    if (got == 0 || got > kNameBuffer) return Fail(r, CAB_ERR_CORRUPT);
    const char last = text[CAB_MAX_NAME];
    text[CAB_MAX_NAME] = 0;
    std::uint32_t length = 0;
    while (length < got && text[length])
        ++length;
    // A name cut off by the end of the file has no terminator among the bytes read. A terminator at
    // index 255 is ours: the name is exactly 255 characters only if the byte read there was one too.
    const bool fits = length < got && (length < CAB_MAX_NAME || last == 0);
    if (!fits) {
        text[0] = 0;
        return Fail(r, CAB_ERR_CORRUPT);
    }
    if (r->io.seek(r->listHandle, start + static_cast<std::int32_t>(length) + 1, CABINET_SEEK_SET) == -1)
        return Fail(r, CAB_ERR_CORRUPT);
    return true;
}

bool ReadFileEntry(CabinetReader* r) {
    if (!ReadAll(r, r->listHandle, r->fileEntry, CAB_FILE_ENTRY_SIZE)) return Fail(r, CAB_ERR_CORRUPT);
    return ReadCabinetString(r, r->fileName);
}

bool KeepBuffer(CabinetReader* r, std::uint32_t size, std::uint32_t* keptSize, std::uint8_t** buffer) {
    if (*buffer) return size == *keptSize || Fail(r, CAB_ERR_RESERVE);
    *buffer = static_cast<std::uint8_t*>(r->io.allocate(size));
    if (!*buffer) return Fail(r, CAB_ERR_NO_MEMORY);
    memset(*buffer, 0, size);
    *keptSize = size;
    return true;
}

// Opens path + name with both handles and reads its header through to the start of the file list.
// `index` kAnyCabinet accepts any set and index. Handles opened before a failure stay open.
bool OpenCabinet(CabinetReader* r, const char* name, std::uint16_t setId, std::uint32_t index) {
    const std::uint32_t pathLength = TextLength(r->cabinetPath, CAB_MAX_PATH);
    const std::uint32_t nameLength = TextLength(name, CAB_MAX_NAME);
    if (pathLength > CAB_MAX_PATH || nameLength > CAB_MAX_NAME) {
        r->cabinetPath[CAB_MAX_PATH] = 0; // a receiver wrote past the path's limit
        return Fail(r, CAB_ERR_NO_CABINET_FILE);
    }
    memcpy(r->joinedPath, r->cabinetPath, pathLength);
    memcpy(r->joinedPath + pathLength, name, nameLength + 1);

    r->listHandle = r->io.open(r->joinedPath, CABINET_OPEN_FLAGS, CABINET_OPEN_PERMISSION);
    if (r->listHandle == -1) return Fail(r, CAB_ERR_NO_CABINET_FILE);
    r->dataHandle = r->io.open(r->joinedPath, CABINET_OPEN_FLAGS, CABINET_OPEN_PERMISSION);
    if (r->dataHandle == -1) return Fail(r, CAB_ERR_NO_CABINET_FILE);

    std::uint8_t header[CAB_HEADER_SIZE];
    if (!ReadAll(r, r->listHandle, header, CAB_HEADER_SIZE) || !HasCabinetSignature(header))
        return Fail(r, CAB_ERR_NOT_A_CABINET);
    const std::uint16_t version = Le16(header + CAB_HEADER_VERSION);
    if (version != CAB_VERSION) return Fail(r, CAB_ERR_VERSION, version);
    if (index != kAnyCabinet &&
        (Le16(header + CAB_HEADER_SET_ID) != setId || Le16(header + CAB_HEADER_INDEX) != index))
        return Fail(r, CAB_ERR_WRONG_CABINET);
    memcpy(r->header, header, CAB_HEADER_SIZE);

    const std::uint16_t flags = HeaderField(r, CAB_HEADER_FLAGS);
    std::uint8_t reserveSizes[CAB_RESERVE_SIZES_SIZE] = {};
    if ((flags & CAB_FLAG_RESERVE) && !ReadAll(r, r->listHandle, reserveSizes, sizeof reserveSizes))
        return Fail(r, CAB_ERR_NOT_A_CABINET);
    const std::uint32_t headerReserveSize = Le16(reserveSizes + CAB_RESERVE_HEADER);
    if (headerReserveSize != r->headerReserveSize) {
        if (r->headerReserve) r->io.release(r->headerReserve);
        r->headerReserve = nullptr;
        r->headerReserveSize = headerReserveSize;
        if (headerReserveSize != 0) {
            r->headerReserve = static_cast<std::uint8_t*>(r->io.allocate(headerReserveSize));
            if (!r->headerReserve) {
                r->headerReserveSize = kNotKept; // so that the next cabinet allocates again
                return Fail(r, CAB_ERR_NO_MEMORY);
            }
        }
    }
    if (headerReserveSize != 0 && !ReadAll(r, r->listHandle, r->headerReserve, headerReserveSize))
        return Fail(r, CAB_ERR_NOT_A_CABINET);

    if (!KeepBuffer(r, reserveSizes[CAB_RESERVE_FOLDER] + CAB_FOLDER_ENTRY_SIZE, &r->folderEntrySize,
                    &r->folderEntry) ||
        !KeepBuffer(r, reserveSizes[CAB_RESERVE_DATA] + CAB_DATA_HEADER_SIZE, &r->dataHeaderSize,
                    &r->dataHeader))
        return false;

    r->previousCabinet[0] = r->previousDisk[0] = r->nextCabinet[0] = r->nextDisk[0] = 0;
    if ((flags & CAB_FLAG_PREVIOUS) &&
        !(ReadCabinetString(r, r->previousCabinet) && ReadCabinetString(r, r->previousDisk)))
        return false;
    if ((flags & CAB_FLAG_NEXT) &&
        !(ReadCabinetString(r, r->nextCabinet) && ReadCabinetString(r, r->nextDisk)))
        return false;

    const std::int32_t folders = r->io.seek(r->listHandle, 0, CABINET_SEEK_CUR);
    if (folders == -1) return Fail(r, CAB_ERR_CORRUPT);
    r->firstFolderEntry = static_cast<std::uint32_t>(folders);
    if (r->io.seek(r->listHandle, static_cast<std::int32_t>(Le32(r->header + CAB_HEADER_FIRST_FILE)),
                   CABINET_SEEK_SET) == -1)
        return Fail(r, CAB_ERR_CORRUPT);
    r->filesLeft = HeaderField(r, CAB_HEADER_FILES);

    CabinetNotification& n = r->note;
    n.text1 = r->nextCabinet;
    n.text2 = r->nextDisk;
    n.text3 = r->cabinetPath;
    n.user = r->user;
    n.setId = HeaderField(r, CAB_HEADER_SET_ID);
    n.cabinetIndex = HeaderField(r, CAB_HEADER_INDEX);
    if (r->notify(CAB_NOTE_CABINET_INFO, &n) == -1) return Fail(r, CAB_ERR_ABORTED);
    return true;
}

bool SendEnumerate(CabinetReader* r) {
    const std::int32_t position = r->io.seek(r->listHandle, 0, CABINET_SEEK_CUR);
    if (position == -1) return Fail(r, CAB_ERR_CORRUPT);
    CabinetNotification& n = r->note;
    n.size = position;
    n.setId = HeaderField(r, CAB_HEADER_SET_ID);
    n.folderIndex = r->filesLeft;
    n.user = r->user;
    if (r->notify(CAB_NOTE_ENUMERATE, &n) == -1) return Fail(r, CAB_ERR_ABORTED);
    r->filesLeft = n.folderIndex;
    if (r->filesLeft != 0 && n.size != position && r->io.seek(r->listHandle, n.size, CABINET_SEEK_SET) == -1)
        return Fail(r, CAB_ERR_ABORTED);
    return true;
}

bool ReadFolderEntry(CabinetReader* r, std::uint32_t index) {
    r->currentFolder = index;
    const std::uint32_t at = r->firstFolderEntry + index * r->folderEntrySize;
    if (r->io.seek(r->dataHandle, static_cast<std::int32_t>(at), CABINET_SEEK_SET) == -1 ||
        !ReadAll(r, r->dataHandle, r->folderEntry, r->folderEntrySize) ||
        r->io.seek(r->dataHandle, static_cast<std::int32_t>(Le32(r->folderEntry + CAB_FOLDER_FIRST_BLOCK)),
                   CABINET_SEEK_SET) == -1)
        return Fail(r, CAB_ERR_CORRUPT);
    r->blocksLeft = Le16(r->folderEntry + CAB_FOLDER_BLOCKS);
    const CabinetErrorCode error =
        SelectDecompressor(r->codec, Le16(r->folderEntry + CAB_FOLDER_TYPE), CodecEnvironmentOf(r));
    return error == CAB_ERR_NONE || Fail(r, error);
}

// Reads the next data block's header and payload; the payload goes to offset `at` of the compressed
// buffer (not 0 for the second part of a block split across cabinets).
bool ReadDataBlock(CabinetReader* r, std::uint32_t at) {
    std::uint8_t* const header = r->dataHeader;
    if (!ReadAll(r, r->dataHandle, header, r->dataHeaderSize)) return Fail(r, CAB_ERR_CORRUPT);
    // A folder of method 15 has no codec and so no buffers: its blocks fail as undecodable.
    if (!r->codec.compressed) return Fail(r, CAB_ERR_METHOD);
    const std::uint32_t payload = Le16(header + CAB_DATA_PAYLOAD_SIZE);
    if (at + payload > r->codec.compressedSize) return Fail(r, CAB_ERR_CORRUPT);
    std::uint8_t* const data = r->codec.compressed + at;
    if (!ReadAll(r, r->dataHandle, data, payload)) return Fail(r, CAB_ERR_CORRUPT);
    const std::uint32_t checksum = Le32(header + CAB_DATA_CHECKSUM);
    if (checksum != 0) {
        const std::uint32_t sum = CabinetChecksum(data, payload, 0);
        if (CabinetChecksum(header + CAB_DATA_PAYLOAD_SIZE, r->dataHeaderSize - CAB_DATA_PAYLOAD_SIZE, sum) !=
            checksum)
            return Fail(r, CAB_ERR_CORRUPT);
    }
    PutLe16(header + CAB_DATA_PAYLOAD_SIZE, at + payload);
    return true;
}

std::uint16_t BlockUncompressedSize(const CabinetReader* r) {
    return Le16(r->dataHeader + CAB_DATA_UNCOMPRESSED_SIZE);
}

bool MoveToNextCabinet(CabinetReader* r) {
    // Every request names the same cabinet: an attempt that got as far as reading the wrong cabinet's
    // names must not change what the next request asks for.
    char wantedCabinet[kNameBuffer], wantedDisk[kNameBuffer];
    memcpy(wantedCabinet, r->nextCabinet, kNameBuffer);
    memcpy(wantedDisk, r->nextDisk, kNameBuffer);
    const std::uint16_t setId = HeaderField(r, CAB_HEADER_SET_ID);
    const auto index = static_cast<std::uint16_t>(HeaderField(r, CAB_HEADER_INDEX) + 1);
    std::int32_t lastError = 0;
    for (;;) {
        if (!CloseCabinetHandles(r)) return Fail(r, CAB_ERR_CORRUPT);
        memcpy(r->nextCabinet, wantedCabinet, kNameBuffer);
        memcpy(r->nextDisk, wantedDisk, kNameBuffer);
        CabinetNotification& n = r->note;
        n.text1 = r->nextCabinet;
        n.text2 = r->nextDisk;
        n.text3 = r->cabinetPath;
        n.user = r->user;
        n.errorCode = lastError;
        n.setId = setId;
        n.cabinetIndex = index;
        if (r->notify(CAB_NOTE_NEXT_CABINET, &n) == -1) return Fail(r, CAB_ERR_ABORTED);
        // The receiver may have rewritten the name, or pointed text1 elsewhere; a retry asks for it again.
        if (!n.text1 || !CopyText(wantedCabinet, n.text1, CAB_MAX_NAME))
            Fail(r, CAB_ERR_NO_CABINET_FILE);
        else if (OpenCabinet(r, wantedCabinet, setId, index) && ReadFolderEntry(r, 0))
            break;
        if (r->error->code == CAB_ERR_ABORTED) return false;
        lastError = r->error->code;
    }
    // Skip the entries of the continued files passed over earlier; the last one read is the current
    // file's entry in this cabinet.
    for (++r->skippedContinuing; r->skippedContinuing != 0; --r->skippedContinuing) {
        --r->filesLeft;
        if (!ReadFileEntry(r)) return false;
    }
    r->continuing = true;
    return true;
}

bool NextDataBlock(CabinetReader* r) {
    r->blockOffset += BlockUncompressedSize(r);
    if (r->blocksLeft == 0 && !MoveToNextCabinet(r)) return false;
    --r->blocksLeft;
    if (!ReadDataBlock(r, 0)) return false;
    // A split block: its rest is the first block of the folder's part in the next cabinet. Small
    // cabinets may split one block over several of them, so parts are joined until one carries the
    // block's uncompressed size; the compressed buffer's size bounds what they may add up to.
    while (BlockUncompressedSize(r) == 0) {
        const std::uint32_t partsSoFar = Le16(r->dataHeader + CAB_DATA_PAYLOAD_SIZE);
        if (!MoveToNextCabinet(r)) return false;
        if (r->blocksLeft == 0) return Fail(r, CAB_ERR_CORRUPT);
        if (!ReadDataBlock(r, partsSoFar)) return false;
        --r->blocksLeft;
    }
    const CabinetErrorCode error =
        DecompressDataBlock(r->codec, Le16(r->dataHeader + CAB_DATA_PAYLOAD_SIZE), BlockUncompressedSize(r));
    return error == CAB_ERR_NONE || Fail(r, error);
}

bool SelectFolder(CabinetReader* r, std::uint32_t index) {
    if (r->continuing) return true; // the folder carried over from the previous cabinet is current
    if (index == CAB_FOLDER_CONTINUED_TO_NEXT || index == CAB_FOLDER_CONTINUED_BOTH)
        index = HeaderField(r, CAB_HEADER_FOLDERS) - 1u;
    if (index == r->currentFolder) return true;
    const CabinetErrorCode error = ResetDecompressor(r->codec);
    if (error != CAB_ERR_NONE) return Fail(r, error);
    if (!ReadFolderEntry(r, index) || !NextDataBlock(r)) return false;
    r->blockOffset = 0;
    return true;
}

// Writes the current file's bytes to r->output, decoding its folder's blocks as far as needed.
bool WriteFileData(CabinetReader* r) {
    std::uint32_t remaining = Le32(r->fileEntry + CAB_FILE_SIZE);
    std::uint32_t position = Le32(r->fileEntry + CAB_FILE_OFFSET);
    if (remaining == 0) return true;
    if (position < r->blockOffset) r->currentFolder = kNoFolder; // decode the folder again from its start
    if (!SelectFolder(r, Le16(r->fileEntry + CAB_FILE_FOLDER))) return false;
    for (;;) {
        // Only a continued folder can leave the file before the current block; nothing before it is kept.
        if (position < r->blockOffset) return Fail(r, CAB_ERR_CORRUPT);
        const std::uint32_t within = position - r->blockOffset;
        const std::uint32_t size = BlockUncompressedSize(r);
        if (within >= size) {
            if (!NextDataBlock(r)) return false;
            continue;
        }
        const std::uint32_t n = remaining < size - within ? remaining : size - within;
        if (r->io.write(r->output, r->codec.uncompressed + within, n) != n) return Fail(r, CAB_ERR_OUTPUT);
        position += n;
        remaining -= n;
        if (remaining == 0) return true;
    }
}

bool ExtractCurrentFile(CabinetReader* r) {
    if (!WriteFileData(r)) {
        r->io.close(r->output);
        r->output = -1;
        return false;
    }
    CabinetNotification& n = r->note;
    const std::uint16_t attributes = Le16(r->fileEntry + CAB_FILE_ATTRIBUTES);
    n.size = (attributes & CAB_ATTRIBUTE_RUN) ? 1 : 0;
    n.text1 = r->fileName;
    n.fileHandle = r->output;
    n.date = Le16(r->fileEntry + CAB_FILE_DATE);
    n.time = Le16(r->fileEntry + CAB_FILE_TIME);
    n.attributes = attributes & ~CAB_ATTRIBUTE_RUN;
    n.user = r->user;
    n.folderIndex = Le16(r->fileEntry + CAB_FILE_FOLDER);
    r->output = -1; // closing it is the receiver's task
    const std::int32_t answer = r->notify(CAB_NOTE_CLOSE_FILE, &n);
    if (answer == -1) return Fail(r, CAB_ERR_ABORTED);
    if (answer == 0) return Fail(r, CAB_ERR_OUTPUT);
    return true;
}

void FillFileNote(CabinetReader* r) {
    CabinetNotification& n = r->note;
    n.size = static_cast<std::int32_t>(Le32(r->fileEntry + CAB_FILE_SIZE));
    n.text1 = r->fileName;
    n.text2 = r->previousCabinet;
    n.text3 = r->previousDisk;
    n.date = Le16(r->fileEntry + CAB_FILE_DATE);
    n.time = Le16(r->fileEntry + CAB_FILE_TIME);
    n.attributes = Le16(r->fileEntry + CAB_FILE_ATTRIBUTES);
    n.user = r->user;
    n.folderIndex = Le16(r->fileEntry + CAB_FILE_FOLDER);
}

// Offers every entry of the file list; false after recording an error.
bool CopyFileList(CabinetReader* r) {
    if (!SendEnumerate(r)) return false;
    for (;;) {
        if (r->filesLeft-- == 0) return true;
        if (!ReadFileEntry(r)) return false;
        FillFileNote(r);
        const std::uint16_t folder = r->note.folderIndex;
        const bool begunEarlier =
            folder == CAB_FOLDER_CONTINUED_FROM_PREVIOUS || folder == CAB_FOLDER_CONTINUED_BOTH;
        bool offer = false;
        if (begunEarlier) {
            if (r->continuing)
                offer = true;
            else if (r->notify(CAB_NOTE_PARTIAL_FILE, &r->note) == -1)
                return Fail(r, CAB_ERR_ABORTED);
        } else if (r->continuing) {
            r->filesLeft = 0; // this folder starts here: a later copy of this cabinet extracts it
        } else {
            // An index equal to the folder count or above (but below the special values) is passed over.
            offer = folder < HeaderField(r, CAB_HEADER_FOLDERS) || folder >= CAB_FIRST_SPECIAL_FOLDER;
        }
        if (offer) {
            const std::int32_t answer = r->notify(CAB_NOTE_COPY_FILE, &r->note);
            if (answer == -1) return Fail(r, CAB_ERR_ABORTED);
            if (answer != 0) {
                r->output = answer;
                if (!ExtractCurrentFile(r)) return false;
            } else if (folder == CAB_FOLDER_CONTINUED_TO_NEXT || folder == CAB_FOLDER_CONTINUED_BOTH) {
                ++r->skippedContinuing;
            }
        }
        if (r->filesLeft == 0 && !SendEnumerate(r)) return false;
    }
}

} // namespace

CabinetReader* CabinetCreate(CabinetAllocate allocate, CabinetRelease release, CabinetOpen open,
                             CabinetRead read, CabinetWrite write, CabinetClose close, CabinetSeek seek,
                             std::int32_t processorKind, CabinetError* error) {
    auto* r = static_cast<CabinetReader*>(allocate(sizeof(CabinetReader)));
    if (!r) {
        error->code = CAB_ERR_NO_MEMORY;
        error->detail = 0;
        error->seen = 1;
        return nullptr;
    }
    memset(r, 0, sizeof *r);
    r->error = error;
    r->io = {allocate, release, open, read, write, close, seek};
    r->processorKind = processorKind;
    r->listHandle = r->dataHandle = r->output = -1;
    r->headerReserveSize = r->folderEntrySize = r->dataHeaderSize = kNotKept;
    r->currentFolder = kNoFolder;
    r->codec.type = CODEC_METHOD_NONE;
    return r;
}

bool CabinetIsCabinet(CabinetReader* r, std::int32_t handle, CabinetSummary* summary) {
    std::uint8_t header[CAB_HEADER_SIZE];
    if (!ReadAll(r, handle, header, CAB_HEADER_SIZE) || !HasCabinetSignature(header)) return false;
    const std::uint16_t version = Le16(header + CAB_HEADER_VERSION);
    if (version != CAB_VERSION) return Fail(r, CAB_ERR_VERSION, version);
    const std::uint16_t flags = Le16(header + CAB_HEADER_FLAGS);
    summary->totalSize = Le32(header + CAB_HEADER_TOTAL_SIZE);
    summary->folders = Le16(header + CAB_HEADER_FOLDERS);
    summary->files = Le16(header + CAB_HEADER_FILES);
    summary->setId = Le16(header + CAB_HEADER_SET_ID);
    summary->index = Le16(header + CAB_HEADER_INDEX);
    summary->hasReserve = (flags & CAB_FLAG_RESERVE) ? 1 : 0;
    summary->hasPrevious = (flags & CAB_FLAG_PREVIOUS) ? 1 : 0;
    summary->hasNext = flags & CAB_FLAG_NEXT;
    return true;
}

bool CabinetCopy(CabinetReader* r, const char* name, const char* path, std::int32_t /*flags*/,
                 CabinetNotify notify, void* /*hook*/, void* user) {
    r->notify = notify;
    r->user = user;
    r->skippedContinuing = 0;
    bool ok = CopyText(r->cabinetPath, path, CAB_MAX_PATH) || Fail(r, CAB_ERR_NO_CABINET_FILE);
    ok = ok && OpenCabinet(r, name, 0, kAnyCabinet);
    if (ok) {
        // A change the cabinet-info receiver made to the path is undone for the first cabinet.
        r->continuing = false;
        r->currentFolder = kNoFolder;
        CopyText(r->cabinetPath, path, CAB_MAX_PATH);
        ok = CopyFileList(r);
    }
    if (r->listHandle != -1) r->io.close(r->listHandle);
    if (r->dataHandle != -1) r->io.close(r->dataHandle);
    r->listHandle = r->dataHandle = -1;
    return ok;
}

bool CabinetDestroy(CabinetReader* r) {
    if (!r) return false;
    SelectDecompressor(r->codec, CODEC_METHOD_NONE, CodecEnvironmentOf(r));
    if (r->headerReserve) r->io.release(r->headerReserve);
    if (r->folderEntry) r->io.release(r->folderEntry);
    if (r->dataHeader) r->io.release(r->dataHeader);
    if (r->listHandle != -1) r->io.close(r->listHandle);
    if (r->dataHandle != -1) r->io.close(r->dataHandle);
    const CabinetRelease release = r->io.release;
    release(r);
    return true;
}
