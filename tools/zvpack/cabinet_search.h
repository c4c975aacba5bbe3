// Finding cabinets inside other files: behind a few bytes of junk, several in a row, or after the stub
// and header of a package.
#pragma once
#include <cstdint>
#include <string>

#include "cabinet_reader.h"

namespace zvpack {

struct FoundCabinet {
    std::uint64_t offset; // where its header starts in the file
    std::uint32_t size;   // its cbCabinet: the search goes on after it
};

// True when the 36-byte fixed header at `header`, found `offset` bytes into a file of `fileSize`
// bytes, looks like the start of a cabinet: the signature, version 1.3, no unknown flags, at least one
// folder and one file, and a folder table and file table that fit between the header and cbCabinet.
// The cabinet may run past the file's end, as long as its file table starts inside the file: the reader
// then reports the cut rather than the search passing it over.
bool LooksLikeCabinetHeader(const std::uint8_t* header, std::uint64_t offset, std::uint64_t fileSize);

// Looks through the file from `from` on for the first header that LooksLikeCabinetHeader() accepts.
// False when there is none, or the file cannot be read (`readFailed` set, the fault printed).
bool FindCabinet(const std::string& path, std::uint64_t from, FoundCabinet& found, bool& readFailed);

// True when the reader's failure on a file's first bytes means only that no cabinet starts there (not
// a cabinet, or a version it does not read), so that the file is worth searching. `headerAccepted`
// says whether the reader got as far as reporting the cabinet's details.
bool NoCabinetAtStart(const CabinetError& error, bool headerAccepted);

} // namespace zvpack
