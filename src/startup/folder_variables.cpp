/*
 * Fills a table of six heap-allocated folder paths from the registry, the Windows and system
 * folders and the temporary path, and hands them out by number 1..6. An entry whose allocation or
 * lookup fails stays null. FolderExists and CreateFolderPath are the folder tests used elsewhere;
 * CreateFolderPath builds missing parents by recursion.
 */
#include "folder_variables.h"

#include <windows.h>

#include "file_routines.h"
#include "header_layout.h"

namespace {

// Indexed by variable number minus one; as globals the slots start null until FillFolderVariables
// fills them.
constexpr int kFolderVariableCount = 6;
char* gFolderVariables[kFolderVariableCount];

char* NewPath() {
    return static_cast<char*>(MemAlloc(zv::kPathBufferSize));
}

char* QueryRegistryPath(HKEY key, const char* name) {
    char* value = NewPath();
    // One byte is held back so that a registry string stored without a terminating zero can still
    // be ended inside the buffer.
    DWORD size = zv::kPathBufferSize - 1;
    DWORD type = 0;
    if (value &&
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS) {
        value[size < zv::kPathBufferSize ? size : zv::kPathBufferSize - 1] = 0;
        return value;
    }
    MemFree(value);
    return nullptr;
}

char* JoinPath(const char* folder, const char* tail) {
    char* path = NewPath();
    // The sum must stay below the buffer size to leave room for the terminator, e.g. C:\WINDOWS
    // (10) plus \SYSTEM32 (9) gives 19.
    if (path && lstrlenA(folder) + lstrlenA(tail) < static_cast<int>(zv::kPathBufferSize)) {
        lstrcpyA(path, folder);
        lstrcatA(path, tail);
        return path;
    }
    MemFree(path);
    return nullptr;
}

} // namespace

void FillFolderVariables() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
        gFolderVariables[0] = QueryRegistryPath(key, "ProgramFilesDir");
        gFolderVariables[1] = QueryRegistryPath(key, "CommonFilesDir");
        RegCloseKey(key);
    }
    if ((gFolderVariables[2] = NewPath())) GetWindowsDirectoryA(gFolderVariables[2], zv::kPathBufferSize);
    if (gFolderVariables[2]) gFolderVariables[4] = JoinPath(gFolderVariables[2], "\\SYSTEM32");
    if ((gFolderVariables[3] = NewPath())) GetSystemDirectoryA(gFolderVariables[3], zv::kPathBufferSize);

    char* temp = NewPath();
    if (temp) {
        DWORD n = GetTempPathA(zv::kPathBufferSize, temp);
        // GetTempPathA returns the size it needs when the buffer is too small; that case becomes
        // an empty path, which fails FolderExists and falls back to Windows\TEMP.
        if (n >= zv::kPathBufferSize) n = 0;
        temp[n] = 0;
        if (n && temp[n - 1] == '\\') temp[n - 1] = 0;
        if (!FolderExists(temp) && gFolderVariables[2]) {
            MemFree(temp);
            temp = JoinPath(gFolderVariables[2], "\\TEMP");
            if (temp) CreateFolderPath(temp);
        }
    }
    gFolderVariables[5] = temp;
}

const char* FolderVariable(int number) {
    return number >= 1 && number <= kFolderVariableCount ? gFolderVariables[number - 1] : nullptr;
}

const char* TempFolder() {
    return gFolderVariables[5] ? gFolderVariables[5] : "";
}

bool FolderExists(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CreateFolderPath(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return 0;
    if (error == ERROR_ACCESS_DENIED) return 7;

    // The parent is the text before the last separator, scanned by characters so that the second
    // byte of a double-byte character is never taken for one.
    const char* last = nullptr;
    for (const char* p = path; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/') last = p;
    // No separator, a leading one, or one right after a drive colon (C:\a has it at index 2)
    // leaves no parent that can be created, so the failure stands.
    if (!last || last == path || last[-1] == ':') return 1;

    char parent[zv::kPathBufferSize];
    const int length = static_cast<int>(last - path);
    if (length >= static_cast<int>(zv::kPathBufferSize)) return 1;
    // lstrcpynA copies length characters plus the terminator: for C:\a\b the parent C:\a is
    // created first, then the original request is retried once.
    lstrcpynA(parent, path, length + 1);
    const int status = CreateFolderPath(parent);
    if (status) return status;
    return CreateDirectoryA(path, nullptr) ? 0 : 1;
}
