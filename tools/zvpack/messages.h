// What zvpack prints: error messages made once where the fault is found (`zvpack: <file>: <what went
// wrong>`), a sub-command's usage text, one line of a cabinet listing, and the progress line.
#pragma once
#include <string>

#include "cabinet_reader.h"

namespace zvpack {

// Prints `zvpack: <subject>: <what>` to stderr.
void ReportError(const std::string& subject, const std::string& what);
// Prints `zvpack: warning: <subject>: <what>` to stderr: the command goes on.
void ReportWarning(const std::string& subject, const std::string& what);
// Prints `zvpack: <subject>: <what>: <system error text for errno>` to stderr.
void ReportSystemError(const std::string& subject, const std::string& what);

// A sub-command's usage: with a complaint, prints `zvpack: <command>: <complaint>` and the usage text
// to stderr and returns the usage exit code; without one, prints the text to stdout and returns 0.
int ShowUsage(const char* command, const char* usage, const char* complaint);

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
