// Whole files in and out of memory. Faults are printed as `zvpack: <file>: <what went wrong>`.
//
// Outputs are written safely: to a temporary file beside the final name, renamed into place only when
// complete. The temporary file being written is watched: SIGINT or SIGTERM removes it before zvpack
// ends, so an interrupt leaves the earlier output as it was and nothing beside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);
// Writes `data` to a temporary file beside `path`, then renames it to `path`.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data);

// The name of the temporary file for `path`: beside it, hidden, unique to this process, no longer than
// a file name may be.
std::string TemporaryNameFor(const std::string& path);
// Marks the temporary file being written (one at a time): SIGINT or SIGTERM removes it. The handlers
// are installed on first use.
void WatchTemporaryFile(const std::string& path);
// The watched file was renamed into place or removed: an interrupt leaves it alone.
void ForgetTemporaryFile();

} // namespace zvpack
