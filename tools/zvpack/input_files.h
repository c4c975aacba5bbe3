// zvpack's inputs: the files and folders named on the command line, read for a cabinet, and the
// cabinet they are packed into. Faults are printed as `zvpack: <file>: <what went wrong>`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cab_writer.h"

namespace zvpack {

// Reads the files named by `inputs` for a cabinet: a file is stored under its own name, a folder
// with everything below it under the paths relative to it ('\'-separated, sorted by name). Each
// keeps its modification time (as a local DOS date and time) and its attributes: archive, and
// read-only when the owner may not write it.
bool CollectInputFiles(const std::vector<std::string>& inputs, std::vector<CabFileSpec>& files);

// Packs files into one cabinet with `compress` (a --compress argument, see ParseCabMethod), starting a new
// folder before a folder would pass 4 GiB. `subject` names the output in messages.
bool PackCabinet(std::vector<CabFileSpec> files, const std::string& compress, const std::string& subject,
                 std::vector<std::uint8_t>& cabinet);

} // namespace zvpack
