#include "file_routines.h"

namespace {

constexpr DWORD kSystemErrorTextSize = 256;
char gSystemErrorText[kSystemErrorTextSize];

inline HANDLE ToHandle(int handle) {
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
}

bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

void* MemAlloc(std::uint32_t size) {
    return size ? HeapAlloc(GetProcessHeap(), 0, size) : nullptr;
}

void MemFree(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

const char* SystemErrorText() {
    char text[kSystemErrorTextSize];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             GetLastError(), 0, text, kSystemErrorTextSize - 1, nullptr);
    if (n) {
        while (n && IsWhiteSpace(text[n - 1]))
            --n;
        text[n] = 0;
        lstrcpyA(gSystemErrorText, text);
    }
    return gSystemErrorText;
}

int FileOpen(char* path, int flags, int /*permission*/) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD creation = OPEN_ALWAYS;
    if (flags == FILE_OPEN_READ) {
        access = GENERIC_READ;
        creation = OPEN_EXISTING;
    } else if (flags == FILE_OPEN_WRITE) {
        access = GENERIC_WRITE;
        creation = CREATE_ALWAYS;
    }
    if (flags & (FILE_OPEN_CREATE | FILE_OPEN_TRUNCATE)) creation = CREATE_ALWAYS;

    // A drive letter followed by a doubled separator ("C:\\x") loses the second backslash.
    if (lstrlenA(path) > 3 && path[1] == ':' && path[2] == '\\' && path[3] == '\\')
        for (char* p = path + 3; (*p = p[1]) != 0; ++p) {
        }

    HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        MessageBoxA(nullptr, SystemErrorText(), path, MB_OK);
        return -1;
    }
    return static_cast<int>(reinterpret_cast<INT_PTR>(h));
}

std::uint32_t FileRead(int handle, void* buffer, std::uint32_t count) {
    DWORD done = 0;
    return ReadFile(ToHandle(handle), buffer, count, &done, nullptr) ? done : 0;
}

std::uint32_t FileWrite(int handle, const void* buffer, std::uint32_t count) {
    DWORD done = 0;
    return WriteFile(ToHandle(handle), buffer, count, &done, nullptr) ? done : 0;
}

int FileClose(int handle) {
    return CloseHandle(ToHandle(handle)) ? 0 : -1;
}

std::int32_t FileSeek(int handle, std::int32_t offset, int origin) {
    return static_cast<std::int32_t>(
        SetFilePointer(ToHandle(handle), offset, nullptr, static_cast<DWORD>(origin)));
}

std::uint32_t FileSize(int handle) {
    return GetFileSize(ToHandle(handle), nullptr);
}
