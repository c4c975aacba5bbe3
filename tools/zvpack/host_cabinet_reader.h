// The cabinet reader on the host: its memory and file callbacks over the heap, memory mappings and POSIX
// file descriptors, a context that reads cabinets from files, from inside larger files and from memory,
// and the texts of its errors.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cabinet_reader.h"

namespace zvpack {

// The text of a reader error code (1 to 11).
const char* CabinetErrorText(std::int32_t code);

// One reader context over the host callbacks. Copy() reads the cabinet at `path` (folder part and
// name split for the reader); on failure the reader's error stays in error() and nothing is printed,
// so that a notification receiver that already reported the fault is not contradicted.
// ReportReaderError() prints `zvpack: <cabinet being read>: <reader error text>`, with
// `cabinet at offset N: ` before the text when the fault lies in a cabinet read by CopyAt().
class HostCabinetReader {
  public:
    HostCabinetReader();
    ~HostCabinetReader();
    HostCabinetReader(const HostCabinetReader&) = delete;
    HostCabinetReader& operator=(const HostCabinetReader&) = delete;
    bool Copy(const std::string& path, CabinetNotify notify, void* user);
    // As Copy(), for a cabinet that starts `offset` bytes into the file: the reader sees the file as if
    // it began there and ended `size` bytes later (or at the file's end, if that comes first). Next
    // cabinets of a set are opened as plain files.
    bool CopyAt(const std::string& path, std::uint64_t offset, std::uint32_t size, CabinetNotify notify,
                void* user);
    // As Copy(), for a cabinet in memory (a deciphered piece); messages name it `subject: where`. A
    // next cabinet it names is looked for as a plain file.
    bool CopyFromMemory(const std::string& subject, const std::string& where,
                        const std::vector<std::uint8_t>& cabinet, CabinetNotify notify, void* user);
    const CabinetError& error() const { return error_; }
    void ReportReaderError(const std::string& path) const;

  private:
    CabinetError error_{};
    CabinetReader* reader_ = nullptr;
};

} // namespace zvpack
