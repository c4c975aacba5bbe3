// What zvpack prints: error messages made once where the fault is found (`zvpack: <file>: <what went
// wrong>`), a sub-command's usage text, one line of a cabinet listing, and the progress line.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "cabinet_reader.h"

namespace zvpack {

// Prints `zvpack: <subject>: <what>` to stderr.
void ReportError(const std::string& subject, const std::string& what);
// Prints `zvpack: <located>` to stderr, for a fault that names its own place (`file:line: message`).
void ReportError(const std::string& located);
// Prints `zvpack: warning: <subject>: <what>` to stderr: the command goes on. Nothing once warnings
// are turned off (-q).
void ReportWarning(const std::string& subject, const std::string& what);
void ShowWarnings(bool shown);
// Prints `zvpack: <subject>: <what>: <system error text for errno>` to stderr.
void ReportSystemError(const std::string& subject, const std::string& what);

// A sub-command's usage: with a complaint, prints `zvpack: <command>: <complaint>` and the usage text
// to stderr and returns the usage exit code; without one, prints the text to stdout and returns 0.
int ShowUsage(const char* command, const char* usage, const char* complaint);

// One line of a listing for a file entry: size, date and time, attributes (r h s a x), name in UTF-8
// (as stored when flagged UTF-8, else from Windows-1252), and a note when it is continued from or into
// another cabinet.
void PrintCabinetEntry(const CabinetNotification& n, bool continuedFromPrevious);

// One line of progress on stderr that redraws itself in place on a terminal and prints nothing
// otherwise, or when not `enabled`.
class LinePrinter {
  public:
    explicit LinePrinter(bool enabled = true);
    ~LinePrinter();
    void Status(const std::string& text);
    void Clear(); // removes the line, before a message or when done

  private:
    bool terminal_;
    bool shown_ = false;
};

// How much a command tells while it works: -q nothing but errors, -v every file as it is added or
// written.
enum class Verbosity : std::uint8_t { Quiet, Normal, Verbose };

// What a command tells as it works: a progress line through the LinePrinter (files, bytes, rate and,
// when the total is known, the time left), each file with -v on stdout, and a summary when done.
class WorkReport {
  public:
    WorkReport(Verbosity verbosity, std::string verb);
    // The totals the progress line counts towards; 0 bytes: unknown (no time left is shown).
    void SetTotals(unsigned files, std::uint64_t bytes);
    // With -v: prints `line` on stdout.
    void File(const std::string& line);
    // Redraws the progress line, at most ten times a second.
    void Progress(unsigned files, std::uint64_t bytes);
    // Unless -q: prints `<text>, <time>` on stdout.
    void Summary(const std::string& text);
    void Clear() { printer_.Clear(); }
    double Seconds() const;

  private:
    Verbosity verbosity_;
    std::string verb_;
    LinePrinter printer_;
    unsigned totalFiles_ = 0;
    std::uint64_t totalBytes_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_{};
};

// A byte count for people: "812 bytes", "12.3 KiB", "4.0 MiB", "1.2 GiB".
std::string HumanBytes(std::uint64_t bytes);
// The summary of a packing command: `<files> files, <in> in, <out> out (<ratio>%)`.
std::string PackingSummary(unsigned files, std::uint64_t in, std::uint64_t out);

} // namespace zvpack
