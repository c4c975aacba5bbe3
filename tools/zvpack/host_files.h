// Small file helpers for zvpack. Errors are reported once, where they are found:
// `zvpack: <file>: <what went wrong>`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cab_writer.h"
#include "cabinet_reader.h"

namespace zvpack {

// Prints `zvpack: <subject>: <what>` to stderr.
void ReportError(const std::string& subject, const std::string& what);
// Prints `zvpack: <subject>: <what>: <system error text for errno>` to stderr.
void ReportSystemError(const std::string& subject, const std::string& what);

// A sub-command's usage: with a complaint, prints `zvpack: <command>: <complaint>` and the usage text
// to stderr and returns the usage exit code; without one, prints the text to stdout and returns 0.
int ShowUsage(const char* command, const char* usage, const char* complaint);

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data);

// Reads the files named by `inputs` for a cabinet: a file is stored under its own name, a folder
// with everything below it under the paths relative to it ('\'-separated, sorted by name). Each
// keeps its modification time (as a local DOS date and time) and its attributes: archive, and
// read-only when the owner may not write it.
bool CollectInputFiles(const std::vector<std::string>& inputs, std::vector<CabFileSpec>& files);

// Packs files into one cabinet with `compress` (a --compress argument, see ParseCabMethod), starting a new
// folder before a folder would pass 4 GiB. `subject` names the output in messages.
bool PackCabinet(std::vector<CabFileSpec> files, const std::string& compress, const std::string& subject,
                 std::vector<std::uint8_t>& cabinet);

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

// One line of a listing for a file entry: size, date and time, attributes (r h s a x), name as stored,
// and a note when it is continued from or into another cabinet.
void PrintCabinetEntry(const CabinetNotification& n, bool continuedFromPrevious);

// One line of progress that redraws itself in place on a terminal and prints nothing otherwise.
class LinePrinter {
  public:
    LinePrinter();
    ~LinePrinter();
    void Status(const std::string& text);
    void Clear(); // removes the line, before a message or when done

  private:
    bool terminal_;
    bool shown_ = false;
};

} // namespace zvpack
