// Finding cabinets inside other files.
#include "cabinet_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "messages.h"

namespace zvpack {
namespace {

using cabinet_detail::Le16;
using cabinet_detail::Le32;

// The header length is both the least a search position needs ahead of it and the overlap between
// chunks.
constexpr std::size_t kFixedHeader = CAB_HEADER_SIZE;
constexpr std::size_t kChunk = 1 << 20;

// Reads up to `count` bytes at `at`; the number read, or -1 on a read fault.
long long ReadAt(int fd, std::uint64_t at, std::uint8_t* buffer, std::size_t count) {
    // pread may return fewer bytes than asked, so the read loops until `count` bytes are in or the
    // file ends; a short count means end of file, not a fault.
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
    // The signature and version are tested before any other header field is believed.
    if (!cabinet_detail::HasCabinetSignature(h) || Le16(h + CAB_HEADER_VERSION) != CAB_VERSION) return false;
    const std::uint32_t size = Le32(h + CAB_HEADER_TOTAL_SIZE);
    const std::uint32_t firstFile = Le32(h + CAB_HEADER_FIRST_FILE);
    const std::uint16_t folders = Le16(h + CAB_HEADER_FOLDERS);
    const std::uint16_t files = Le16(h + CAB_HEADER_FILES);
    const std::uint16_t flags = Le16(h + CAB_HEADER_FLAGS);
    // A header with unknown flag bits, no folders or no files is not taken for a cabinet.
    if ((flags & ~CAB_KNOWN_FLAGS) != 0 || folders == 0 || files == 0) return false;
    // Header (and the reserve sizes), folder entries without reserve at least, file entries without a name
    // at least.
    const std::uint32_t reserveSizes = (flags & CAB_FLAG_RESERVE) ? CAB_RESERVE_SIZES_SIZE : 0u;
    // The sum is built in 64 bits so that a large folder count cannot wrap it past `firstFile`.
    const std::uint64_t foldersEnd =
        CAB_HEADER_SIZE + reserveSizes + CAB_FOLDER_ENTRY_SIZE * std::uint64_t{folders};
    // The file table must begin after the folder table, and `files` entries of the smallest size
    // must end within cbCabinet.
    if (firstFile < foldersEnd || firstFile + std::uint64_t{CAB_FILE_ENTRY_SIZE} * files > size) return false;
    // Only the file table's start must lie inside the file; a cabinet cut short later is still
    // found.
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
    // Each pass moves on by exactly kChunk; the search stops once fewer than a header's bytes
    // remain from `at`, or on a hit.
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
            // memchr jumps to the next 'M', the signature's first byte, instead of testing every
            // position.
            p = static_cast<const std::uint8_t*>(std::memchr(p, 'M', static_cast<std::size_t>(end - p)));
            if (!p || end - p < static_cast<std::ptrdiff_t>(kFixedHeader)) break;
            // Positions in the overlap belong to the next chunk, which starts there; a chunk at 0
            // leaves a header at 1048576 to the chunk beginning at 1048576.
            if (p - begin >= static_cast<std::ptrdiff_t>(kChunk)) break; // the next chunk's
            if (LooksLikeCabinetHeader(p, at + static_cast<std::uint64_t>(p - begin), fileSize)) {
                // The offset is absolute in the file; the caller resumes after `size`.
                found = {at + static_cast<std::uint64_t>(p - begin), Le32(p + CAB_HEADER_TOTAL_SIZE)};
                hit = true;
                break;
            }
        }
    }
    ::close(fd);
    return hit;
}

bool NoCabinetAtStart(const CabinetError& error, bool headerAccepted) {
    // Once the reader accepted the header, a cabinet is there and its fault stands.
    return !headerAccepted && (error.code == CAB_ERR_NOT_A_CABINET || error.code == CAB_ERR_VERSION);
}

} // namespace zvpack
