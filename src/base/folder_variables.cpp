/*
 * Reads the six folder paths once into heap buffers of kPathBufferSize bytes that are kept for the
 * whole run. Two come from the registry's CurrentVersion key, the Windows and system folders from
 * the system, SYSTEM32 is joined onto the Windows folder, and the temporary folder comes last. An
 * entry that could not be read stays null, and FolderVariable maps the numbers 1..6 onto slots
 * 0..5.
 */
#include "folder_variables.h"

#include <windows.h>

#include "file_routines.h"
#include "header_layout.h"
#include "path_routines.h"

namespace {

constexpr int kFolderVariableCount = 6;
char* gFolderVariables[kFolderVariableCount];

char* NewPath() {
    return static_cast<char*>(MemAlloc(zv::kPathBufferSize));
}

char* QueryRegistryPath(HKEY key, const char* name) {
    char* value = NewPath();
    // One byte is held back so that a value filling the size still leaves room for a terminator.
    DWORD size = zv::kPathBufferSize - 1;
    DWORD type = 0;
    if (value &&
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS) {
        // Registry strings need not be terminated; size is the number of bytes written, so a zero
        // at that index ends the text either way.
        value[size < zv::kPathBufferSize ? size : zv::kPathBufferSize - 1] = 0;
        return value;
    }
    MemFree(value);
    return nullptr;
}

char* JoinPath(const char* folder, const char* tail) {
    char* path = NewPath();
    // The two lengths may add up to at most kPathBufferSize - 1, which leaves the last byte for
    // the terminator.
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
        // GetTempPathA returns the size it needs when the buffer is too small, so a value that
        // large is taken as no path.
        if (n >= zv::kPathBufferSize) n = 0;
        temp[n] = 0;
        // Drops the trailing backslash of the system's path, since TempFolder promises none.
        if (n && temp[n - 1] == '\\') temp[n - 1] = 0;
        // A temporary path that is missing or not a folder, an empty one included, is replaced by
        // the Windows folder's TEMP subfolder; the entry is kept whatever CreateFolderPath
        // returns.
        if (!FolderExists(temp) && gFolderVariables[2]) {
            MemFree(temp);
            temp = JoinPath(gFolderVariables[2], "\\TEMP");
            if (temp) CreateFolderPath(temp);
        }
    }
    gFolderVariables[5] = temp;
}

const char* FolderVariable(int number) {
    // FolderVariable(6) gives slot 5, the temporary folder; 0 and 7 give null.
    return number >= 1 && number <= kFolderVariableCount ? gFolderVariables[number - 1] : nullptr;
}

const char* TempFolder() {
    return gFolderVariables[5] ? gFolderVariables[5] : "";
}
