/*
 * Locates the package appended after the executable image: a 4-byte length word, a scrambled
 * header block of that length, then the pieces. ReadPackage opens the file and ReadHeaderBlock
 * reads, unscrambles, integrity-checks and parses the block into gPackageHeader. ReadAt is the
 * positioned reader given to the image routines, with a pointer to the handle as context.
 */
#include "read_package.h"

#include "blob_records.h"
#include "file_routines.h"
#include "folder_variables.h"
#include "header_parser.h"
#include "header_scrambler.h"
#include "pe_image.h"
#include "run_state.h"

namespace {

// Fails unless the seek lands exactly on offset and the whole size is read.
bool ReadAt(void* context, std::uint32_t offset, void* buffer, std::uint32_t size) {
    const int handle = *static_cast<int*>(context);
    if (FileSeek(handle, static_cast<std::int32_t>(offset), FILE_BEGIN) != static_cast<std::int32_t>(offset))
        return false;
    return FileRead(handle, buffer, size) == size;
}

const zv::HeaderEnvironment kHeaderEnvironment = {
    MemAlloc,
    MemFree,
    OnExtensionLibraryRecord,
    OnLanguageFileRecord,
    OnWelcomeTextRecord,
    OnEntryPointMaskRecord,
    FolderVariable,
};

// Reads the length word and the header block at `imageEnd` and parses it.
std::int32_t ReadHeaderBlock(int handle, std::uint32_t imageEnd, std::uint32_t fileSize) {
    std::uint32_t length = 0;
    // Checked before subtracting, so fileSize - imageEnd cannot wrap around.
    if (imageEnd > fileSize || fileSize - imageEnd < 4) return zv::RUN_BAD_HEADER;
    if (!ReadAt(&handle, imageEnd, &length, 4)) return zv::RUN_BAD_HEADER;
    // No header block, or one that claims more bytes than the file holds.
    if (length == 0 || length > fileSize - imageEnd - 4) return zv::RUN_BAD_HEADER;

    auto* block = static_cast<std::uint8_t*>(MemAlloc(length));
    if (!block) return zv::RUN_NO_MEMORY;
    std::int32_t status = zv::RUN_BAD_HEADER;
    // Reads on from the length word, relying on ReadAt having left the position at imageEnd + 4;
    // it must come before the integrity check, which moves the position through ReadAt.
    if (FileRead(handle, block, length) == length) {
        zv::HeaderScramblerDecode(block, length);
        // The image's own CRC-32 first: damaged code in it must not get as far as the records.
        zv::Crc32Table table;
        zv::BuildCrc32Table(table);
        // Only a damaged result stops the parse; any other result lets it go ahead.
        if (zv::CheckImageIntegrity(table, block, length, ReadAt, &handle, imageEnd, nullptr, nullptr) !=
            zv::HEADER_INTEGRITY_DAMAGED)
            status = zv::ParseHeader(block, length, gPackageHeader, kHeaderEnvironment);
        // The pieces follow the block directly: e.g. imageEnd 990 and length 6 put them at 1000.
        if (status == zv::RUN_OK) gPackageHeader.PiecesOffset = imageEnd + 4 + length;
    }
    MemFree(block);
    return status;
}

} // namespace

std::uint32_t ImageEnd(int handle) {
    if (handle == -1) return 0;
    return zv::ComputeImageEnd(ReadAt, &handle);
}

std::int32_t ReadPackage(char* path) {
    const int handle = FileOpen(path, FILE_OPEN_READ, 0);
    if (handle == -1) return zv::RUN_CANNOT_OPEN_SELF;

    const std::uint32_t fileSize = FileSize(handle);
    const std::uint32_t imageEnd = ImageEnd(handle);
    // Equal sizes mean nothing follows the image.
    const std::int32_t status =
        fileSize == imageEnd ? zv::RUN_NO_PACKAGE : ReadHeaderBlock(handle, imageEnd, fileSize);
    FileClose(handle);
    return status;
}
