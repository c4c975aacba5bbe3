// What zvpack prints.
#include "messages.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace zvpack {

void ReportError(const std::string& subject, const std::string& what) {
    std::fprintf(stderr, "zvpack: %s: %s\n", subject.c_str(), what.c_str());
}

void ReportWarning(const std::string& subject, const std::string& what) {
    std::fprintf(stderr, "zvpack: warning: %s: %s\n", subject.c_str(), what.c_str());
}

void ReportSystemError(const std::string& subject, const std::string& what) {
    std::fprintf(stderr, "zvpack: %s: %s: %s\n", subject.c_str(), what.c_str(), std::strerror(errno));
}

int ShowUsage(const char* command, const char* usage, const char* complaint) {
    if (complaint) std::fprintf(stderr, "zvpack: %s: %s\n", command, complaint);
    std::fputs(usage, complaint ? stderr : stdout);
    return complaint ? kExitUsage : kExitOk;
}

void PrintCabinetEntry(const CabinetNotification& n, bool continuedFromPrevious) {
    const unsigned a = n.attributes;
    const char attrs[] = {a & CAB_ATTRIBUTE_READ_ONLY ? 'r' : '-', a & CAB_ATTRIBUTE_HIDDEN ? 'h' : '-',
                          a & CAB_ATTRIBUTE_SYSTEM ? 's' : '-',    a & CAB_ATTRIBUTE_ARCHIVE ? 'a' : '-',
                          a & CAB_ATTRIBUTE_RUN ? 'x' : '-',       0};
    const char* note = "";
    if (n.folderIndex == CAB_FOLDER_CONTINUED_BOTH)
        note = "  (continued from the previous cabinet, continues in the next)";
    else if (continuedFromPrevious || n.folderIndex == CAB_FOLDER_CONTINUED_FROM_PREVIOUS)
        note = "  (continued from the previous cabinet)";
    else if (n.folderIndex == CAB_FOLDER_CONTINUED_TO_NEXT)
        note = "  (continues in the next cabinet)";
    std::printf("%10" PRIu32 "  %04u-%02u-%02u %02u:%02u:%02u  %s  %s%s\n",
                static_cast<std::uint32_t>(n.size), 1980u + (n.date >> 9), (n.date >> 5) & 15u, n.date & 31u,
                n.time >> 11, (n.time >> 5) & 63u, (n.time & 31u) * 2, attrs, n.text1, note);
}

// ---------------------------------------------------------------------------------------------------
// Progress

LinePrinter::LinePrinter() : terminal_(isatty(STDOUT_FILENO) != 0) {}
LinePrinter::~LinePrinter() {
    Clear();
}

void LinePrinter::Status(const std::string& text) {
    if (!terminal_) return;
    // Redraw in place: carriage return, the text cut to a modest width, then clear to the line's end.
    std::string line = text.size() > 100 ? "..." + text.substr(text.size() - 97) : text;
    std::printf("\r%s\x1b[K", line.c_str());
    std::fflush(stdout);
    shown_ = true;
}

void LinePrinter::Clear() {
    if (!shown_) return;
    std::printf("\r\x1b[K");
    std::fflush(stdout);
    shown_ = false;
}

} // namespace zvpack
