// ParseHeader: decodes the records of an unscrambled header block into a PackageHeader.
// Portable: everything that touches the system (memory, the blobs, folder variables) is reached
// through HeaderEnvironment, so the stub and the host tools and tests share one parser.
#pragma once
#include <cstdint>

#include "package_header.h"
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

// Parses `block` (length bytes, already unscrambled) into `header`, which must be empty (zeroed)
// apart from ShowCode. Returns RUN_OK, RUN_BAD_HEADER, RUN_NO_MEMORY, or the status left by
// the last of records 14, 16, 152 (RunStatusCode, status_codes.h).
// A record that runs past the end of the block ends the parse with 14; a destination whose expansion
// does not fit a path buffer ends it with 14 as well.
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
