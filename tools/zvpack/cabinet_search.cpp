// Finding cabinets inside other files.
#include "cabinet_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host_files.h"

namespace zvpack {
namespace {

constexpr std::size_t kFixedHeader = 36;
constexpr std::size_t kChunk = 1 << 20;
constexpr std::uint16_t kKnownFlags = 0x0007; // previous, next, reserve

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Reads up to `count` bytes at `at`; the number read, or -1 on a read fault.
long long ReadAt(int fd, std::uint64_t at, std::uint8_t* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

} // namespace

bool LooksLikeCabinetHeader(const std::uint8_t* h, std::uint64_t offset, std::uint64_t fileSize) {
    if (std::memcmp(h, "MSCF", 4) != 0 || h[24] != 3 || h[25] != 1) return false;
    const std::uint32_t size = Le32(h + 8);
    const std::uint32_t firstFile = Le32(h + 16);
    const std::uint16_t folders = Le16(h + 26);
    const std::uint16_t files = Le16(h + 28);
    const std::uint16_t flags = Le16(h + 30);
    if ((flags & ~kKnownFlags) != 0 || folders == 0 || files == 0) return false;
    // Header (and the reserve sizes), folder entries of 8 bytes at least, file entries of 16 at least.
    const std::uint64_t foldersEnd = kFixedHeader + ((flags & 4) ? 4u : 0u) + 8ull * folders;
    if (firstFile < foldersEnd || firstFile + 16ull * files > size) return false;
    return offset + firstFile < fileSize;
}

bool FindCabinet(const std::string& path, std::uint64_t from, FoundCabinet& found, bool& readFailed) {
    readFailed = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        ReportSystemError(path, "cannot read");
        if (fd >= 0) ::close(fd);
        readFailed = true;
        return false;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    // Chunks overlap by a header's length less one, so that no header is cut in two.
    std::vector<std::uint8_t> chunk(kChunk + kFixedHeader - 1);
    bool hit = false;
    for (std::uint64_t at = from; !hit && at + kFixedHeader <= fileSize; at += kChunk) {
        const long long got = ReadAt(fd, at, chunk.data(), chunk.size());
        if (got < 0) {
            ReportSystemError(path, "cannot read");
            readFailed = true;
            break;
        }
        const std::uint8_t* begin = chunk.data();
        const std::uint8_t* end = begin + got;
        for (const std::uint8_t* p = begin; end - p >= static_cast<std::ptrdiff_t>(kFixedHeader); ++p) {
            p = static_cast<const std::uint8_t*>(std::memchr(p, 'M', static_cast<std::size_t>(end - p)));
            if (!p || end - p < static_cast<std::ptrdiff_t>(kFixedHeader)) break;
            if (p - begin >= static_cast<std::ptrdiff_t>(kChunk)) break; // the next chunk's
            if (LooksLikeCabinetHeader(p, at + static_cast<std::uint64_t>(p - begin), fileSize)) {
                found = {at + static_cast<std::uint64_t>(p - begin), Le32(p + 8)};
                hit = true;
                break;
            }
        }
    }
    ::close(fd);
    return hit;
}

bool NoCabinetAtStart(const CabinetError& error, bool headerAccepted) {
    return !headerAccepted && (error.code == CAB_ERR_NOT_A_CABINET || error.code == CAB_ERR_VERSION);
}

} // namespace zvpack
