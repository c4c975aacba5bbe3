// ParseHeader: decodes the records of an unscrambled header block into a PackageHeader.
// Portable: everything that touches the system (memory, the blobs, folder variables) is reached
// through HeaderEnvironment, so the stub and the host tools and tests share one parser.
#pragma once
#include <cstdint>

#include "crc32.h"
#include "package_header.h"
#include "pe_image.h"
#include "status_codes.h"

namespace zv {

struct HeaderEnvironment {
    void* (*Allocate)(std::uint32_t size); // null on failure
    void (*Release)(void* block);          // ignores null
    // Record handlers. Each gets the record's payload (or value byte) and returns the status it
    // leaves: 14 -> 0 or 1, 16 -> 0 or -1, 152 -> 0 or 48. Record 15's result is ignored.
    std::int32_t (*OnExtensionLibrary)(const std::uint8_t* payload, std::uint32_t size);
    std::int32_t (*OnLanguageFile)(const std::uint8_t* payload, std::uint32_t size);
    std::int32_t (*OnWelcomeText)(const std::uint8_t* payload, std::uint32_t size);
    std::int32_t (*OnEntryPointMask)(std::uint8_t mask);
    // Folder variable 1..6, or null when absent.
    const char* (*FolderVariable)(int number);
};

enum HeaderIntegrity {
    HEADER_INTEGRITY_ABSENT,  // no integrity record: an older package, read as before
    HEADER_INTEGRITY_INTACT,  // the record is the last one and its CRC-32 matches
    HEADER_INTEGRITY_DAMAGED, // the record is there, or was, and the block is not as it was written
};

// Checks the integrity record of a decoded block that starts with the signature, without using any
// record. The record counts as present when a walk over the records meets its tag, when the block
// ends in the record's form (tag, length 4, CRC), or when the last seven bytes have a length of 4 and
// a CRC-32 that matches the bytes in front of them under another tag (its own tag damaged).
// `stored` and `computed` (either may be null) receive the CRC the record lists and the one of the
// bytes in front of it, when the block ends in a record of four bytes.
HeaderIntegrity CheckHeaderIntegrity(const Crc32Table& table, const std::uint8_t* block, std::uint32_t length,
                                     std::uint32_t* stored, std::uint32_t* computed);

// Checks the image's record (TAG_IMAGE_CRC) of a decoded block against the executable image read
// through `readAt` (ImageCrc), without using any other record: ABSENT when no record carries the tag,
// INTACT when its CRC-32 matches, DAMAGED when it does not, when the record is not of its form or when
// the image cannot be read. `stored` and `computed` (either may be null) as for CheckHeaderIntegrity.
HeaderIntegrity CheckImageIntegrity(const Crc32Table& table, const std::uint8_t* block, std::uint32_t length,
                                    ReadAtFunction readAt, void* context, std::uint32_t imageEnd,
                                    std::uint32_t* stored, std::uint32_t* computed);

// Parses `block` (length bytes, already unscrambled) into `header`, which must be empty (zeroed)
// apart from ShowCode. Returns RUN_OK, RUN_BAD_HEADER, RUN_NO_MEMORY, or the status left by
// the last of records 14, 16, 152 (RunStatusCode, status_codes.h).
// A damaged integrity record (CheckHeaderIntegrity) gives 14 before any record is used. A record that
// runs past the end of the block ends the parse with 14; a destination whose expansion does not fit a
// path buffer ends it with 14 as well.
std::int32_t ParseHeader(const std::uint8_t* block, std::uint32_t length, PackageHeader& header,
                         const HeaderEnvironment& env);

// Releases every allocation ParseHeader made and empties each reference.
void ReleaseHeader(PackageHeader& header, void (*release)(void*));

// Reads a digest text as an unsigned 32-bit hexadecimal number: leading white space skipped, an
// optional sign and 0x prefix, digits of either case up to the first other character; a value too
// large for 32 bits gives 0xFFFFFFFF.
std::uint32_t ParseDigestText(const char* text);

// Expands %1%..%6% (and %1..%6) in `text` into `out` (kPathBufferSize bytes), then reduces doubled
// backslashes. Returns false, leaving `out` terminated but incomplete, when the result does not fit.
bool ExpandFolderVariables(const char* text, char* out, const char* (*folderVariable)(int number));

} // namespace zv
