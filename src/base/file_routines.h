// The program's memory and file routines. The cabinet reader reaches the system only through them,
// and the rest of the program uses them for its own file access.
#pragma once
#include <cstdint>

#include <windows.h>

#include "unicode_files.h"

// FileOpen flags. Only the exact values READ, WRITE and READ_WRITE select by their names; any other
// value opens for reading and writing, open always, and CREATE or TRUNCATE make it create always.
enum FileOpenFlags : int {
    FILE_OPEN_READ = 0,         // read; the file must exist
    FILE_OPEN_WRITE = 1,        // write; create always
    FILE_OPEN_READ_WRITE = 2,   // read and write; open always
    FILE_OPEN_CREATE = 0x100,   // creation becomes create always
    FILE_OPEN_TRUNCATE = 0x200, // creation becomes create always
    FILE_OPEN_BINARY = 0x8000,  // untranslated mode; with it the flags select read and write, open always
    // The combinations the program opens its files with.
    FILE_OPEN_STAGED_PIECE = FILE_OPEN_WRITE | FILE_OPEN_CREATE,                // 0x101
    FILE_OPEN_NEW_FILE = FILE_OPEN_BINARY | FILE_OPEN_CREATE | FILE_OPEN_WRITE, // 0x8101: read and
                                                                                // write, created or emptied
};

// FileOpen's permission argument, which it ignores; callers pass what the file is meant to allow.
enum FilePermission : int {
    FILE_PERMISSION_WRITE = 0x80,
    FILE_PERMISSION_READ = 0x100,
    FILE_PERMISSION_READ_WRITE = FILE_PERMISSION_READ | FILE_PERMISSION_WRITE, // 0x180
};

void* MemAlloc(std::uint32_t size); // null for size 0 or when the heap is exhausted
void MemFree(void* block);          // ignores null

// Opens `path` (which it may shorten in place: "C:\\x" becomes "C:\x"). On failure shows the system's
// error text in a box captioned with the path, in every mode, and returns -1.
int FileOpen(char* path, int flags, int permission);
// As FileOpen, through the system's Unicode functions (UnicodeFiles()); a failure is shown with
// `caption`, the path as the ANSI code page spells it.
int FileOpenWide(const UnicodeFileFunctions& unicode, const wchar_t* path, int flags, const char* caption);
// Shows the system's text for GetLastError in a box captioned `caption`, in every mode.
void ShowFileFailure(const char* caption);
std::uint32_t FileRead(int handle, void* buffer, std::uint32_t count);        // 0 on failure
std::uint32_t FileWrite(int handle, const void* buffer, std::uint32_t count); // 0 on failure
int FileClose(int handle);                                                    // 0 on success
std::int32_t FileSeek(int handle, std::int32_t offset, int origin);           // -1 on failure

// The system's text for GetLastError, trailing white space removed; the previous text when the
// system has none.
const char* SystemErrorText();

// The whole file's size (low 32 bits), or 0xFFFFFFFF on failure.
std::uint32_t FileSize(int handle);
