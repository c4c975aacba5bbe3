/*
 * Finds the root that names a path's drive or share, asks the system how much room it has and
 * compares that with a requirement. The query uses GetDiskFreeSpaceExA when KERNEL32 exports it.
 * When that entry is absent or reports it is not implemented, the query falls back to
 * GetDiskFreeSpaceA. For a share, that fallback first connects it to a spare drive letter through
 * MPR.DLL, loaded only then, and disconnects and frees it afterwards. The fallback's byte counts
 * are capped at 32 bits.
 */
#include "free_space.h"

#include <winnetwk.h>

#include "header_layout.h"
#include "path_routines.h"
#include "system_library.h"

namespace {

constexpr DWORD kNotImplemented = 120;   // ERROR_CALL_NOT_IMPLEMENTED: the extended query is a stub
constexpr DWORD kConnectRedirect = 0x80; // CONNECT_REDIRECT: the system picks a free drive letter

using DiskFreeSpaceExEntry = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
using UseConnectionEntry = DWORD(WINAPI*)(HWND, LPNETRESOURCEA, LPCSTR, LPCSTR, DWORD, LPSTR, LPDWORD,
                                          LPDWORD);
using CancelConnectionEntry = DWORD(WINAPI*)(LPCSTR, BOOL);

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Steps over the characters up to the next separator or the end.
char* SkipName(char* p) {
    while (*p && !IsSeparator(*p))
        p = CharNextA(p);
    return p;
}

// 32-bit product that saturates instead of wrapping, as the old query's byte counts do.
DWORD SaturatingProduct(DWORD a, DWORD b) {
    const ULONGLONG product = static_cast<ULONGLONG>(a) * b;
    return product > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(product);
}

// Loads MPR.DLL at most once per query into `*mpr`, so both lookups share one handle, which the
// caller frees.
template <typename Entry> Entry MprEntry(HMODULE* mpr, const char* name) {
    if (!*mpr) *mpr = LoadSystemLibrary("MPR.DLL");
    return LookUpEntry<Entry>(*mpr, name);
}

} // namespace

// Traces: "\\server\share\dir" finds a doubled separator at the start, skips "server" and then
// "share", and ends after the next separator, giving "\\server\share\"; "C:\Program Files" has no
// doubled separator and is cut after its first one, giving "C:\".
void SpaceCheckRoot(const char* path, char* root) {
    lstrcpynA(root, path, zv::kPathBufferSize);
    char* doubled = nullptr;
    char* first = nullptr;
    for (char* p = root; *p; p = CharNextA(p)) {
        if (!IsSeparator(*p)) continue;
        if (!first) first = p;
        if (IsSeparator(p[1])) {
            doubled = p;
            break;
        }
    }
    if (doubled) {
        char* p = SkipName(doubled + 2); // the server name
        if (*p) {
            p = SkipName(p + 1); // the share name
            // A share with no separator after its name keeps the whole text, e.g.
            // "\\server\share".
            if (*p) p[1] = 0;
        }
    } else if (first) {
        first[1] = 0;
    }
}

bool RootIsMissing(const char* root) {
    // root[1] is read only when root[0] is not the terminator, so an empty root is never missing.
    const bool drive = root[0] && root[1] == ':';
    const bool share = IsSeparator(root[0]) && IsSeparator(root[1]);
    return (drive || share) && GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR;
}

bool QueryDiskSpace(const char* root, ULARGE_INTEGER* freeForCaller, ULARGE_INTEGER* total,
                    ULARGE_INTEGER* totalFree) {
    const auto diskFreeSpaceEx =
        LookUpEntry<DiskFreeSpaceExEntry>(GetModuleHandleA("KERNEL32.DLL"), "GetDiskFreeSpaceExA");

    // A share is asked for with one more backslash, also when its root already ends with one.
    char networkPath[zv::kPathBufferSize + 1] = "";
    // For "C:\dir" this gives "C:\". For a share this buffer instead receives the letter
    // WNetUseConnectionA assigns.
    char drive[zv::kPathBufferSize] = {root[0], root[0] ? root[1] : '\0', '\\', '\0'};
    const bool network = root[0] == '\\' && root[1] == '\\';
    if (network) {
        lstrcpynA(networkPath, root, zv::kPathBufferSize);
        lstrcatA(networkPath, "\\");
    }

    if (diskFreeSpaceEx) {
        if (diskFreeSpaceEx(network ? networkPath : drive, freeForCaller, total, totalFree)) return true;
        // Only the not-implemented error falls through to the old query; any other failure is
        // final.
        if (GetLastError() != kNotImplemented) return false;
    }

    // Older systems: a share gets a drive letter for the time of the query.
    HMODULE mpr = nullptr;
    bool connected = false;
    bool answered = false;
    if (network) {
        const auto useConnection = MprEntry<UseConnectionEntry>(&mpr, "WNetUseConnectionA");
        RemoveTrailingBackslash(networkPath);
        NETRESOURCEA resource = {};
        resource.dwType = RESOURCETYPE_DISK;
        resource.lpRemoteName = networkPath;
        DWORD accessSize = zv::kPathBufferSize;
        DWORD result = 0;
        // accessSize tells the call how large `drive` is. On success `drive` holds the assigned
        // drive, which the old query then asks about.
        connected = useConnection && useConnection(nullptr, &resource, nullptr, nullptr, kConnectRedirect,
                                                   drive, &accessSize, &result) == NO_ERROR;
        // Without a connection nothing is queried and false is returned.
        if (!connected) goto release_mpr;
    }

    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    answered =
        GetDiskFreeSpaceA(drive, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters) != 0;
    if (answered) {
        const DWORD bytesPerCluster = sectorsPerCluster * bytesPerSector;
        // Caps rather than wraps: 4096-byte clusters times 2,000,000 clusters is 8,192,000,000,
        // reported as 4294967295.
        total->QuadPart = SaturatingProduct(bytesPerCluster, totalClusters);
        totalFree->QuadPart = SaturatingProduct(bytesPerCluster, freeClusters);
        // The old query has no per-caller figure, so free-for-caller is taken as the total free.
        freeForCaller->QuadPart = totalFree->QuadPart;
    }
    if (connected) {
        const auto cancelConnection = MprEntry<CancelConnectionEntry>(&mpr, "WNetCancelConnectionA");
        // TRUE drops the temporary letter even if the system still holds files open on it.
        if (cancelConnection) cancelConnection(drive, TRUE);
    }
release_mpr:
    if (mpr) FreeLibrary(mpr);
    return answered;
}

bool HasFreeSpace(const char* root, std::uint32_t required) {
    ULARGE_INTEGER freeForCaller, total, totalFree;
    if (!QueryDiskSpace(root, &freeForCaller, &total, &totalFree)) return false;
    // A nonzero HighPart means at least 4 GiB, more than any 32-bit requirement.
    return freeForCaller.HighPart != 0 || freeForCaller.LowPart >= required;
}
