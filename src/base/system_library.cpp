/*
 * Builds the system folder's path for a library name and loads the library by that full path.
 */
#include "system_library.h"

#include "path_routines.h"

HMODULE LoadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    // Zero means failure, and a length of MAX_PATH or more is the size the path needs, not a path.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    AppendBackslash(path, MAX_PATH);
    if (lstrlenA(path) + lstrlenA(name) >= MAX_PATH) return nullptr;
    lstrcatA(path, name);
    return LoadLibraryA(path);
}
