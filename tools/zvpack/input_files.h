// zvpack's inputs: the files and folders named on the command line, read for a cabinet, and the
// cabinet they are packed into. Faults are printed as `zvpack: <file>: <what went wrong>`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cab_stream_writer.h"
#include "cab_writer.h"

namespace zvpack {

// One input: a file, a folder or a glob (`*`, `?`, `[...]` in its last parts), stored under `target`
// ('\'-separated folder, empty for the top).
struct InputSpec {
    std::string path;
    std::string target;
};

// What the inputs leave out and how their times are stored.
struct InputRules {
    // Patterns (`*`, `?`, `[...]`) matched against each file's name and its stored path ('/'-separated
    // for matching): a match is left out of a folder or glob. A file named by itself is always taken.
    std::vector<std::string> excludes;
    // When set, a time later than this (seconds since 1970) is stored as this one: SOURCE_DATE_EPOCH.
    bool clampTimes = false;
    long long latestTime = 0;
    // The file being written: left out of the inputs, with a warning.
    std::string output;
    // Files land without their folders: two with one file name are refused.
    bool flattened = false;
};

// The rules of the environment: SOURCE_DATE_EPOCH, when set to a number, clamps the stored times.
InputRules InputRulesFromEnvironment();

// Finds the files named by `inputs` for a cabinet (each checked to open, its path and size kept as its
// `source`, its bytes read only when it is packed): a file is stored under its own name, a folder
// with everything below it under the paths relative to it ('\'-separated, sorted by name), a glob as
// the files and folders it matches; each under its input's target. Each keeps its modification time
// (as a local DOS date and time) and its attributes: archive, and read-only when the owner may not
// write it; a name with non-ASCII UTF-8 text carries the UTF-8 flag. Below a folder, symbolic links are
// skipped and empty folders dropped, each with a warning. Two files that would land under one name
// (compared without case, as Windows does) are refused with both sources named.
bool CollectInputFiles(const std::vector<InputSpec>& inputs, const InputRules& rules,
                       std::vector<CabFileSpec>& files);

// Packs files into one cabinet streamed into `sink` with `compress` (a --compress argument, see
// ParseCabMethod), starting a new folder before a folder would pass 65535 data blocks (a file larger than
// that is refused). `subject` names the output in messages. `onBlock`, when given, is told the
// uncompressed bytes encoded so far after each data block.
bool PackCabinet(const std::vector<CabFileSpec>& files, const std::string& compress,
                 const std::string& subject, CabinetSink& sink,
                 std::function<void(std::uint64_t)> onBlock = {});

} // namespace zvpack
