/*
 * Existence tests, folder creation with parents and backslash handling for ANSI paths.
 * CreateFolderPath recurses on the text before the last separator, and the scans step with
 * CharNextA so that a double-byte character's trail byte is never taken for a separator.
 */
#include "path_routines.h"

#include <windows.h>

#include "header_layout.h"

bool PathExists(const char* path) {
    WIN32_FIND_DATAA data;
    // FindFirstFileA also matches wildcards, so a pattern such as "*.txt" counts as existing when
    // anything matches it.
    const HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

bool FolderExists(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CreateFolderPath(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return FOLDER_READY;
    const DWORD error = GetLastError();
    // A file of the same name also gives ERROR_ALREADY_EXISTS, and it is reported as ready too.
    if (error == ERROR_ALREADY_EXISTS) return FOLDER_READY;
    if (error == ERROR_ACCESS_DENIED) return FOLDER_ACCESS_DENIED;

    // The parent is the text before the last separator.
    const char* last = nullptr;
    for (const char* p = path; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/') last = p;
    // Stops at a path with no separator, one that begins with its only separator, or a drive root:
    // for "C:\a" the last separator follows "C:", so it ends here.
    if (!last || last == path || last[-1] == ':') return FOLDER_NOT_CREATED;

    char parent[zv::kPathBufferSize];
    const int length = static_cast<int>(last - path);
    if (length >= static_cast<int>(zv::kPathBufferSize)) return FOLDER_NOT_CREATED;
    // Copies length characters plus a terminator, so "C:\a\b" gives the parent "C:\a".
    lstrcpynA(parent, path, length + 1);
    const int status = CreateFolderPath(parent);
    if (status != FOLDER_READY) return status;
    // Creation is tried again once the parents exist; a failure here gives NOT_CREATED even when
    // access was denied.
    return CreateDirectoryA(path, nullptr) ? FOLDER_READY : FOLDER_NOT_CREATED;
}

void AppendBackslash(char* path, unsigned size) {
    const char* last = nullptr;
    for (const char* p = path; *p; p = CharNextA(p))
        last = p;
    if (last && *last == '\\') return;
    const int length = lstrlenA(path);
    // Needs room for the backslash and the terminator; a full buffer is left as it is.
    if (static_cast<unsigned>(length) + 2 > size) return;
    path[length] = '\\';
    path[length + 1] = 0;
}

void RemoveTrailingBackslash(char* path) {
    const int length = lstrlenA(path);
    if (length && path[length - 1] == '\\') path[length - 1] = 0;
}
