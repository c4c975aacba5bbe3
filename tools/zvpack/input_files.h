// zvpack's inputs: the files and folders named on the command line, read for a cabinet, and the
// cabinet they are packed into. Faults are printed as `zvpack: <file>: <what went wrong>`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cab_writer.h"

namespace zvpack {

// How the inputs are read for a package.
struct InputOptions {
    std::string output;     // the file being written: left out of the inputs, with a warning
    bool flattened = false; // files land without their folders: two with one file name are refused
};

// Reads the files named by `inputs` for a cabinet: a file is stored under its own name, a folder
// with everything below it under the paths relative to it ('\'-separated, sorted by name). Each
// keeps its modification time (as a local DOS date and time) and its attributes: archive, and
// read-only when the owner may not write it; a name with non-ASCII UTF-8 text carries the UTF-8 flag.
// Below a folder, symbolic links are skipped and empty
// folders dropped, each with a warning. Two files that would land under one name (compared without
// case, as Windows does) are refused with both sources named.
bool CollectInputFiles(const std::vector<std::string>& inputs, const InputOptions& options,
                       std::vector<CabFileSpec>& files);

// Packs files into one cabinet with `compress` (a --compress argument, see ParseCabMethod), starting a new
// folder before a folder would pass 4 GiB. `subject` names the output in messages.
bool PackCabinet(std::vector<CabFileSpec> files, const std::string& compress, const std::string& subject,
                 std::vector<std::uint8_t>& cabinet);

} // namespace zvpack
