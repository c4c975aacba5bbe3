// What zvpack prints.
#include "messages.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "commands.h"
#include "text_encoding.h"

namespace zvpack {

void ReportError(const std::string& subject, const std::string& what) {
    std::fprintf(stderr, "zvpack: %s: %s\n", subject.c_str(), what.c_str());
}

void ReportError(const std::string& located) {
    std::fprintf(stderr, "zvpack: %s\n", located.c_str());
}

namespace {
// Shared by every command in the process; warnings print until ShowWarnings(false) turns them off.
bool warningsShown = true;
} // namespace

void ShowWarnings(bool shown) {
    warningsShown = shown;
}

void ReportWarning(const std::string& subject, const std::string& what) {
    if (!warningsShown) return;
    std::fprintf(stderr, "zvpack: warning: %s: %s\n", subject.c_str(), what.c_str());
}

// Reads errno when called, so it must come straight after the failing system call, before anything
// else that may change errno.
void ReportSystemError(const std::string& subject, const std::string& what) {
    std::fprintf(stderr, "zvpack: %s: %s: %s\n", subject.c_str(), what.c_str(), std::strerror(errno));
}

int ShowUsage(const char* command, const char* usage, const char* complaint) {
    if (complaint) std::fprintf(stderr, "zvpack: %s: %s\n", command, complaint);
    std::fputs(usage, complaint ? stderr : stdout);
    return complaint ? kExitUsage : kExitOk;
}

void PrintCabinetEntry(const CabinetNotification& n, bool continuedFromPrevious) {
    // Five flag characters and a terminating 0, so the array prints as one %s string.
    const unsigned a = n.attributes;
    const char attrs[] = {a & CAB_ATTRIBUTE_READ_ONLY ? 'r' : '-', a & CAB_ATTRIBUTE_HIDDEN ? 'h' : '-',
                          a & CAB_ATTRIBUTE_SYSTEM ? 's' : '-',    a & CAB_ATTRIBUTE_ARCHIVE ? 'a' : '-',
                          a & CAB_ATTRIBUTE_RUN ? 'x' : '-',       0};
    // A name flagged UTF-8 that is not is shown as its bytes stand; extract refuses it.
    std::string name;
    StoredNameAsUtf8(n.text1, n.attributes & CAB_ATTRIBUTE_UTF8_NAME, name);
    const char* note = "";
    // Continued-both is tested first so it gets its own note; the caller's flag also yields the
    // continued-from-previous note.
    if (n.folderIndex == CAB_FOLDER_CONTINUED_BOTH)
        note = "  (continued from the previous cabinet, continues in the next)";
    else if (continuedFromPrevious || n.folderIndex == CAB_FOLDER_CONTINUED_FROM_PREVIOUS)
        note = "  (continued from the previous cabinet)";
    else if (n.folderIndex == CAB_FOLDER_CONTINUED_TO_NEXT)
        note = "  (continues in the next cabinet)";
    // Date and time are packed in the DOS way: year since 1980 in bits 9 and up, month in bits
    // 5–8, day in bits 0–4; hours in bits 11 and up, minutes in bits 5–10, seconds halved in bits
    // 0–4. For example, date 0x5A21 prints as 2025-01-01.
    std::printf("%10" PRIu32 "  %04u-%02u-%02u %02u:%02u:%02u  %s  %s%s\n",
                static_cast<std::uint32_t>(n.size), 1980u + (n.date >> 9), (n.date >> 5) & 15u, n.date & 31u,
                n.time >> 11, (n.time >> 5) & 63u, (n.time & 31u) * 2, attrs, name.c_str(), note);
}

// ---------------------------------------------------------------------------------------------------
// Progress

LinePrinter::LinePrinter(bool enabled) : terminal_(enabled && isatty(STDERR_FILENO) != 0) {}
// Erases a progress line still shown, so the shell prompt does not land on it.
LinePrinter::~LinePrinter() {
    Clear();
}

void LinePrinter::Status(const std::string& text) {
    if (!terminal_) return;
    // Redraw in place: carriage return, the text cut to a modest width, then clear to the line's end.
    std::string line = text.size() > 100 ? "..." + text.substr(text.size() - 97) : text;
    // `\x1b[K` erases from the cursor to the end of the line, removing what is left of a longer
    // earlier status.
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
    // Lets Clear know there is a line to erase; Clear does nothing otherwise.
    shown_ = true;
}

void LinePrinter::Clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    shown_ = false;
}

std::string HumanBytes(std::uint64_t bytes) {
    // Below 1024 the exact count, in the singular for 1.
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Divides until the value is under 1024 or the unit is TiB; for example, 5,000,000 bytes gives
    // 4882.8 KiB, then "4.8 MiB".
    for (; value >= 1024 && unit + 1 < std::size(units); ++unit)
        value /= 1024;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string PackingSummary(unsigned files, std::uint64_t in, std::uint64_t out) {
    char ratio[32] = "";
    // The ratio is left out when nothing went in, which also avoids a division by zero; for
    // example, 2000 bytes in and 500 out gives " (25.0%)".
    if (in)
        std::snprintf(ratio, sizeof ratio, " (%.1f%%)",
                      100.0 * static_cast<double>(out) / static_cast<double>(in));
    return std::to_string(files) + (files == 1 ? " file, " : " files, ") + HumanBytes(in) + " in, " +
           HumanBytes(out) + " out" + ratio;
}

WorkReport::WorkReport(Verbosity verbosity, std::string verb)
    : verbosity_(verbosity), verb_(std::move(verb)), printer_(verbosity != Verbosity::Quiet) {}

void WorkReport::SetTotals(unsigned files, std::uint64_t bytes) {
    totalFiles_ = files;
    totalBytes_ = bytes;
}

void WorkReport::File(const std::string& line) {
    if (verbosity_ != Verbosity::Verbose) return;
    // Clears the progress line first, so on a terminal the file line does not get appended to it.
    printer_.Clear();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

double WorkReport::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void WorkReport::Progress(unsigned files, std::uint64_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    // Calls within 100 ms of the last redraw are dropped.
    if (now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const double seconds = Seconds();
    const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
    std::string line = verb_ + ": " + std::to_string(files);
    if (totalFiles_) line += "/" + std::to_string(totalFiles_);
    line += " files, " + HumanBytes(bytes);
    if (totalBytes_) line += " of " + HumanBytes(totalBytes_);
    line += ", " + HumanBytes(static_cast<std::uint64_t>(rate)) + "/s";
    // The time left needs a known total, a positive rate and a count not past the total, so the
    // unsigned subtraction cannot wrap; for example, 6 MiB left at 2 MiB/s prints ", 0:03 left".
    if (totalBytes_ && rate > 0 && bytes <= totalBytes_) {
        const auto left = static_cast<unsigned long>(static_cast<double>(totalBytes_ - bytes) / rate);
        char eta[32];
        std::snprintf(eta, sizeof eta, ", %lu:%02lu left", left / 60, left % 60);
        line += eta;
    }
    printer_.Status(line);
}

void WorkReport::Summary(const std::string& text) {
    // Clears even under -q, before returning, so a summary or later output never shares the
    // progress line.
    printer_.Clear();
    if (verbosity_ == Verbosity::Quiet) return;
    std::printf("%s, %.1f s\n", text.c_str(), Seconds());
    std::fflush(stdout);
}

} // namespace zvpack
