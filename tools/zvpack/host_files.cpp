// Whole files in and out of memory, and the temporary files outputs are written through.
#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "messages.h"

namespace zvpack {
namespace {

// The watched temporary file. The handler reads it, so it is a fixed buffer; `watched` says whether it
// holds a name, and is cleared before the name changes.
char watchedPath[4096];
volatile std::sig_atomic_t watched = 0;

void RemoveWatchedAndDie(int signal) {
    if (watched) unlink(watchedPath);
    // The default action ends the process; there is nothing more to do should either call fail.
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(std::raise(signal));
}

} // namespace

std::string TemporaryNameFor(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The name is cut so that the temporary one stays within a file name's 255 bytes.
    return folder + "." + name.substr(0, 200) + ".zvtmp" + std::to_string(getpid());
}

void WatchTemporaryFile(const std::string& path) {
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true)) {
        struct sigaction action {};
        action.sa_handler = RemoveWatchedAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    watched = 0;
    std::snprintf(watchedPath, sizeof watchedPath, "%s", path.c_str());
    watched = path.size() < sizeof watchedPath;
}

void ForgetTemporaryFile() {
    watched = 0;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ReportSystemError(path, "cannot open");
        return false;
    }
    out.clear();
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    if (!ok) ReportSystemError(path, "cannot read");
    static_cast<void>(std::fclose(f)); // read only: closing cannot lose anything
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    const std::string temporary = TemporaryNameFor(path);
    WatchTemporaryFile(temporary);
    unlink(temporary.c_str()); // a leftover of an earlier process with this id
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        ForgetTemporaryFile();
        ReportSystemError(path, "cannot create");
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) ok = false;
    if (!ok) ReportSystemError(path, "cannot write");
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ReportSystemError(path, "cannot replace");
        ok = false;
    }
    if (!ok) unlink(temporary.c_str());
    ForgetTemporaryFile();
    return ok;
}

} // namespace zvpack
