// Whole files in and out of memory. Faults are printed as `zvpack: <file>: <what went wrong>`.
//
// Outputs are written safely: to a temporary file beside the final name, renamed into place only when
// complete. The temporary file being written is watched: SIGINT or SIGTERM removes it before zvpack
// ends, so an interrupt leaves the earlier output as it was and nothing beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);
// Writes `data` to a temporary file beside `path`, then renames it to `path`.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data);

// An output written piece by piece into a temporary file beside its final name (watched, see below),
// renamed into place by Commit. Destroyed without a commit, it removes the temporary file. Write and
// WriteAt report `zvpack: <path>: cannot write: <reason>` and return false on failure.
class SafeOutput {
  public:
    SafeOutput() = default;
    ~SafeOutput();
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    bool Open(const std::string& path);
    bool Write(const std::uint8_t* data, std::size_t size);                         // at the end
    bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size); // over bytes written
    // Reads back bytes already written (to move them); false on failure.
    bool ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size);
    // Drops everything from `size` on: the end moves back there.
    bool Truncate(std::uint64_t size);
    std::uint64_t Size() const { return size_; }
    bool Commit();

  private:
    void Abandon();
    std::string path_, temporary_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The name of the temporary file for `path`: beside it, hidden, unique to this process, no longer than
// a file name may be.
std::string TemporaryNameFor(const std::string& path);
// Marks the temporary file being written (one at a time): SIGINT or SIGTERM removes it. The handlers
// are installed on first use.
void WatchTemporaryFile(const std::string& path);
// The watched file was renamed into place or removed: an interrupt leaves it alone.
void ForgetTemporaryFile();

} // namespace zvpack
