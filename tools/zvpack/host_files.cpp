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
    SafeOutput out;
    return out.Open(path) && out.Write(data.data(), data.size()) && out.Commit();
}

SafeOutput::~SafeOutput() {
    Abandon();
}

bool SafeOutput::Open(const std::string& path) {
    Abandon();
    path_ = path;
    temporary_ = TemporaryNameFor(path);
    WatchTemporaryFile(temporary_);
    unlink(temporary_.c_str()); // a leftover of an earlier process with this id
    fd_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    size_ = 0;
    if (fd_ >= 0) return true;
    ForgetTemporaryFile();
    ReportSystemError(path, "cannot create");
    return false;
}

namespace {

// Calls `move(done)` (a pread or pwrite of what is left after `done` bytes) until `size` bytes are
// moved; false on an error or the end of the file.
template <typename Move> bool MoveAll(std::size_t size, Move move) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = move(done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool SafeOutput::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    if (!MoveAll(size, [&](std::size_t done) {
            return pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        })) {
        ReportSystemError(path_, "cannot write");
        return false;
    }
    if (offset + size > size_) size_ = offset + size;
    return true;
}

bool SafeOutput::Write(const std::uint8_t* data, std::size_t size) {
    return WriteAt(size_, data, size);
}

bool SafeOutput::ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) {
    if (MoveAll(size, [&](std::size_t done) {
            return pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        }))
        return true;
    ReportSystemError(path_, "cannot read back");
    return false;
}

bool SafeOutput::Truncate(std::uint64_t size) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        ReportSystemError(path_, "cannot write");
        return false;
    }
    size_ = size;
    return true;
}

bool SafeOutput::Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        ReportSystemError(path_, "cannot write");
    } else if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ReportSystemError(path_, "cannot replace");
    } else {
        ForgetTemporaryFile();
        temporary_.clear();
        return true;
    }
    Abandon();
    return false;
}

void SafeOutput::Abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    ForgetTemporaryFile();
    temporary_.clear();
}

} // namespace zvpack
