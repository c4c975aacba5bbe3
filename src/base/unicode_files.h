// The system's Unicode file functions, for files whose stored names are flagged UTF-8. They are looked
// up at run time rather than imported: Windows 9x lists them only as entries that fail, and there the
// program keeps to the ANSI functions (a name the ANSI code page cannot spell is refused instead).
#pragma once
#include <windows.h>

struct UnicodeFileFunctions {
    HANDLE(WINAPI* CreateFile)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    BOOL(WINAPI* CreateDirectory)(LPCWSTR, LPSECURITY_ATTRIBUTES);
    DWORD(WINAPI* GetFileAttributes)(LPCWSTR);
    BOOL(WINAPI* SetFileAttributes)(LPCWSTR, DWORD);
};

// The functions, looked up once; null on Windows 9x or when one of them is missing.
const UnicodeFileFunctions* UnicodeFiles();
