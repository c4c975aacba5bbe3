// Free space on the drive or network share of a path: the root that names the drive, the system's
// query (the extended one when the system has it, else the old one, connecting a share to a drive
// letter for the time of the query) and the comparison with a requirement.
#pragma once
#include <cstdint>

#include <windows.h>

// The root of `path` in `root` (260 bytes): "C:\" for "C:\Program Files\App", "\\server\share\" for
// "\\server\share\dir", else the part up to and including the first separator, or the whole path
// (at most 259 characters) when it has none.
void SpaceCheckRoot(const char* path, char* root);

// True when `root` names a drive ("X:\") or share ("\\server\share\") that is not there: no space
// can ever be found on it. A root of a relative path is never missing.
bool RootIsMissing(const char* root);

// Free bytes for the caller, total bytes and total free bytes of the drive of `root`; false when the
// values could not be obtained.
bool QueryDiskSpace(const char* root, ULARGE_INTEGER* freeForCaller, ULARGE_INTEGER* total,
                    ULARGE_INTEGER* totalFree);

// True when the query succeeds and the free bytes for the caller are at least `required`; a drive
// whose space cannot be determined counts as full.
bool HasFreeSpace(const char* root, std::uint32_t required);
