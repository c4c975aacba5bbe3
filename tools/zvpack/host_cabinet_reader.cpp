// The cabinet reader on the host.
#include "host_cabinet_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "messages.h"

namespace zvpack {

namespace fs = std::filesystem;

namespace {

std::string g_lastCabinet;
bool g_lastInView = false; // g_lastCabinet was opened as a view of a cabinet inside it

// Cabinets are read through memory mappings: the reader reads a 16-byte file entry, a 256-byte name
// window and seeks back for every file, and every block's header and payload apart, which as system
// calls cost more than the decoding. A handle on a cabinet is an index into g_mapped, kept above the
// range of file descriptors, which only output files use.
//
// A cabinet inside a larger file is read through a view: positions count from the cabinet's first
// byte, and its end is the cabinet's end (or the file's, if that comes first).
struct View {
    off_t base;
    off_t end;
};
struct ViewRequest {
    bool active = false;
    std::string path; // the file that holds the cabinet; every open of this path gets a view
    View view{};
};
ViewRequest g_viewRequest;

// A cabinet held in memory (a deciphered piece) is opened by a name of its own.
constexpr const char* kMemoryCabinetName = "zvpack-cabinet-in-memory";
struct MemoryRequest {
    bool active = false;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::string subject; // the file it came from, and where in it, for messages
    std::string where;
};
MemoryRequest g_memoryRequest;
bool g_lastInMemory = false;

struct MappedCabinet {
    const std::uint8_t* data = nullptr; // the view's first byte
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
    std::uint64_t size = 0; // bytes in the view
    std::uint64_t position = 0;
};
constexpr std::int32_t kFirstMappedHandle = 1 << 24;
std::map<std::int32_t, MappedCabinet> g_mapped;
std::int32_t g_nextMappedHandle = kFirstMappedHandle;

void* HostAllocate(std::uint32_t size) {
    return std::malloc(size ? size : 1);
}
void HostRelease(void* block) {
    std::free(block);
}

// Cabinets of a set name each other as the tool that made them spelled the names, often in another
// case than the files have on a case-sensitive file system: a name that is not found is looked up
// again without regard to case in its folder.
std::string FindIgnoringCase(const std::string& path) {
    const fs::path p(path);
    const std::string wanted = p.filename().string();
    std::error_code ec;
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == wanted.size() &&
            std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return it->path().string();
    }
    return {};
}

// Maps the regular file open on `fd` (and closes the descriptor); `view` limits it to a cabinet inside.
std::int32_t MapCabinet(int fd, const View* view) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (view && st.st_size < view->base)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    MappedCabinet m;
    if (st.st_size > 0) {
        void* const mapping =
            mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            ::close(fd);
            return -1;
        }
        m.mapping = mapping;
        m.mappingSize = static_cast<std::size_t>(st.st_size);
        madvise(m.mapping, m.mappingSize, MADV_SEQUENTIAL);
    }
    ::close(fd);
    const off_t base = view ? view->base : 0;
    const off_t end = view ? std::min<off_t>(view->end, st.st_size) : st.st_size;
    m.data = static_cast<const std::uint8_t*>(m.mapping) + base;
    m.size = static_cast<std::uint64_t>(end - base);
    const std::int32_t handle = g_nextMappedHandle++;
    g_mapped[handle] = m;
    return handle;
}

std::int32_t HostOpen(char* path, std::int32_t, std::int32_t) {
    g_lastInMemory = g_memoryRequest.active && !std::strcmp(path, kMemoryCabinetName);
    if (g_lastInMemory) {
        MappedCabinet m;
        m.data = g_memoryRequest.data;
        m.size = g_memoryRequest.size;
        const std::int32_t handle = g_nextMappedHandle++;
        g_mapped[handle] = m;
        return handle;
    }
    g_lastCabinet = path;
    g_lastInView = g_viewRequest.active && g_viewRequest.path == path;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && !g_lastInView) {
        const std::string other = FindIgnoringCase(path);
        if (!other.empty()) fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return -1;
    // A folder opens for reading too, but is no cabinet file.
    return MapCabinet(fd, g_lastInView ? &g_viewRequest.view : nullptr);
}

std::uint32_t HostRead(std::int32_t handle, void* buffer, std::uint32_t count) {
    const auto it = g_mapped.find(handle);
    if (it == g_mapped.end()) return 0; // output files are only written
    MappedCabinet& m = it->second;
    if (m.position >= m.size) return 0;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m.size - m.position));
    std::memcpy(buffer, m.data + m.position, n);
    m.position += n;
    return n;
}

std::uint32_t HostWrite(std::int32_t handle, const void* buffer, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::int32_t HostClose(std::int32_t handle) {
    const auto it = g_mapped.find(handle);
    if (it == g_mapped.end()) return ::close(handle);
    if (it->second.mapping) munmap(it->second.mapping, it->second.mappingSize);
    g_mapped.erase(it);
    return 0;
}

std::int32_t HostSeek(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
    const auto it = g_mapped.find(handle);
    if (it == g_mapped.end()) {
        const int whence = origin == CABINET_SEEK_CUR   ? SEEK_CUR
                           : origin == CABINET_SEEK_END ? SEEK_END
                                                        : SEEK_SET;
        const off_t at = ::lseek(handle, offset, whence);
        return at < 0 || at > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(at);
    }
    MappedCabinet& m = it->second;
    const std::int64_t from = origin == CABINET_SEEK_CUR   ? static_cast<std::int64_t>(m.position)
                              : origin == CABINET_SEEK_END ? static_cast<std::int64_t>(m.size)
                                                           : 0;
    const std::int64_t at = from + offset;
    if (at < 0 || at > 0x7FFFFFFF) return -1;
    m.position = static_cast<std::uint64_t>(at);
    return static_cast<std::int32_t>(at);
}

} // namespace

const char* CabinetErrorText(std::int32_t code) {
    static const char* const kTexts[] = {
        "No error",
        "Missing cabinet file!",
        "Input file is not a cabinet.",
        "Bad cabinet version.",
        "Corrupt cabinet file!",
        "Memory allocation failure!",
        "Invalid file compression type!",
        "CRC failure.",
        "System error during decompression",
        "Reserve sizes differ between cabinets",
        "Incorrect cabinet file selected",
        "The package decompression has been cancelled.",
    };
    if (code < 0 || code >= static_cast<std::int32_t>(sizeof kTexts / sizeof *kTexts)) return "Unknown error";
    return kTexts[code];
}

// The reader's memory and file callbacks on the host: the heap and POSIX file descriptors. The
// processor kind (1) only reaches the Quantum codec.
HostCabinetReader::HostCabinetReader() {
    reader_ = CabinetCreate(HostAllocate, HostRelease, HostOpen, HostRead, HostWrite, HostClose, HostSeek, 1,
                            &error_);
}

HostCabinetReader::~HostCabinetReader() {
    if (reader_) CabinetDestroy(reader_);
}

bool HostCabinetReader::Copy(const std::string& path, CabinetNotify notify, void* user) {
    if (!reader_) return false;
    // The reader joins a folder part that ends with a separator and a name.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    g_lastCabinet = path;
    g_lastInView = g_viewRequest.active;
    g_lastInMemory = false;
    return CabinetCopy(reader_, name.c_str(), folder.c_str(), 0, notify, nullptr, user);
}

bool HostCabinetReader::CopyAt(const std::string& path, std::uint64_t offset, std::uint32_t size,
                               CabinetNotify notify, void* user) {
    g_viewRequest.active = true;
    g_viewRequest.path = path;
    g_viewRequest.view = {static_cast<off_t>(offset), static_cast<off_t>(offset + size)};
    const bool ok = Copy(path, notify, user);
    g_viewRequest.active = false;
    return ok;
}

bool HostCabinetReader::CopyFromMemory(const std::string& subject, const std::string& where,
                                       const std::vector<std::uint8_t>& cabinet, CabinetNotify notify,
                                       void* user) {
    if (!reader_) return false;
    g_memoryRequest = {true, cabinet.data(), cabinet.size(), subject, where};
    g_lastInMemory = true;
    const bool ok = CabinetCopy(reader_, kMemoryCabinetName, "", 0, notify, nullptr, user);
    g_memoryRequest.active = false;
    return ok;
}

void HostCabinetReader::ReportReaderError(const std::string& path) const {
    if (g_lastInMemory) {
        ReportError(g_memoryRequest.subject, g_memoryRequest.where + ": " + CabinetErrorText(error_.code));
        return;
    }
    // A missing cabinet is named by the path the reader tried; other faults by the cabinet in hand.
    const std::string& subject = g_lastCabinet.empty() ? path : g_lastCabinet;
    const std::string where =
        g_lastInView ? "cabinet at offset " + std::to_string(g_viewRequest.view.base) + ": " : "";
    ReportError(subject, where + CabinetErrorText(error_.code));
}

} // namespace zvpack
