/*
 * Wraps the process heap and the system's file calls in small routines that carry a file HANDLE as
 * an int; ToHandle turns it back into a HANDLE for each read, write, seek, size and close. Both
 * open routines map their flags through OpenModeFor and pass the result through OpenedOrShown,
 * which shows SystemErrorText in a box on failure. SystemErrorText keeps its last non-empty text
 * in one static buffer, so the pointer it returns stays valid and the next successful call
 * overwrites its text.
 */
#include "file_routines.h"

namespace {

constexpr DWORD kSystemErrorTextSize = 256;
char gSystemErrorText[kSystemErrorTextSize];

inline HANDLE ToHandle(int handle) {
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
}

bool IsWhiteSpace(char c) {
    // Tab, line feed, vertical tab, form feed and carriage return are codes 9 through 13, so one
    // range and the space cover all white space.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

void* MemAlloc(std::uint32_t size) {
    // A zero size returns null without calling the heap.
    return size ? HeapAlloc(GetProcessHeap(), 0, size) : nullptr;
}

void MemFree(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

const char* SystemErrorText() {
    char text[kSystemErrorTextSize];
    // At most 255 characters are written so the terminator always fits; GetLastError is read here,
    // so no system call may come between the failing call and this one.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             GetLastError(), 0, text, kSystemErrorTextSize - 1, nullptr);
    if (n) {
        // Strips the line break the system text ends with, so a text ending in "\r\n" loses both
        // characters.
        while (n && IsWhiteSpace(text[n - 1]))
            --n;
        text[n] = 0;
        lstrcpyA(gSystemErrorText, text);
    }
    return gSystemErrorText;
}

namespace {

struct OpenMode {
    DWORD access;
    DWORD creation;
};

OpenMode OpenModeFor(int flags) {
    // The default for every flags value other than exact READ or WRITE, including READ_WRITE and
    // any value carrying BINARY.
    OpenMode mode = {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS};
    if (flags == FILE_OPEN_READ) {
        mode = {GENERIC_READ, OPEN_EXISTING};
    } else if (flags == FILE_OPEN_WRITE) {
        mode = {GENERIC_WRITE, CREATE_ALWAYS};
    }
    // Tested after the exact matches, so FILE_OPEN_STAGED_PIECE (0x101), which equals neither,
    // starts from read and write, open always, and only then becomes create always.
    if (flags & (FILE_OPEN_CREATE | FILE_OPEN_TRUNCATE)) mode.creation = CREATE_ALWAYS;
    return mode;
}

// The handle as FileOpen returns it, or -1 after the failure was shown.
int OpenedOrShown(HANDLE h, const char* caption) {
    if (h == INVALID_HANDLE_VALUE) {
        ShowFileFailure(caption);
        return -1;
    }
    // The handle value is narrowed to int; the other routines widen it back through ToHandle.
    return static_cast<int>(reinterpret_cast<INT_PTR>(h));
}

} // namespace

void ShowFileFailure(const char* caption) {
    MessageBoxA(nullptr, SystemErrorText(), caption, MB_OK);
}

int FileOpen(char* path, int flags, int /*permission*/) {
    const OpenMode mode = OpenModeFor(flags);
    // A drive letter followed by a doubled separator ("C:\\x") loses the second backslash.
    if (lstrlenA(path) > 3 && path[1] == ':' && path[2] == '\\' && path[3] == '\\')
        for (char* p = path + 3; (*p = p[1]) != 0; ++p) {
        }
    return OpenedOrShown(CreateFileA(path, mode.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     mode.creation, FILE_ATTRIBUTE_NORMAL, nullptr),
                         path);
}

int FileOpenWide(const UnicodeFileFunctions& unicode, const wchar_t* path, int flags, const char* caption) {
    const OpenMode mode = OpenModeFor(flags);
    return OpenedOrShown(unicode.CreateFile(path, mode.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            mode.creation, FILE_ATTRIBUTE_NORMAL, nullptr),
                         caption);
}

std::uint32_t FileRead(int handle, void* buffer, std::uint32_t count) {
    DWORD done = 0;
    // A failed read returns 0, the same as a read at the end of the file.
    return ReadFile(ToHandle(handle), buffer, count, &done, nullptr) ? done : 0;
}

std::uint32_t FileWrite(int handle, const void* buffer, std::uint32_t count) {
    DWORD done = 0;
    return WriteFile(ToHandle(handle), buffer, count, &done, nullptr) ? done : 0;
}

int FileClose(int handle) {
    return CloseHandle(ToHandle(handle)) ? 0 : -1;
}

// SetFilePointer returns 0xFFFFFFFF on failure, which the cast turns into -1; no high part is
// passed, so positions are limited to 32 bits.
std::int32_t FileSeek(int handle, std::int32_t offset, int origin) {
    return static_cast<std::int32_t>(
        SetFilePointer(ToHandle(handle), offset, nullptr, static_cast<DWORD>(origin)));
}

std::uint32_t FileSize(int handle) {
    return GetFileSize(ToHandle(handle), nullptr);
}
