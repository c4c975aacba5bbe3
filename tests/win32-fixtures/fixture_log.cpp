/*
 * Implements the fixtures' log: LogLine gets the log path from ZVFIX_LOG through ReadEnvironment
 * and appends one line per call, opening and closing the file each time.
 */
#include "fixture_log.h"

#include <windows.h>

bool ReadEnvironment(const char* name, char* buffer, unsigned size) {
    const DWORD n = GetEnvironmentVariableA(name, buffer, size);
    // Zero means unset or empty; a value that does not fit returns its needed size, e.g. 301 for a
    // 300-character value into 260 bytes.
    if (n == 0 || n >= size) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

void LogLine(const char* a, const char* b) {
    char path[MAX_PATH];
    if (!ReadEnvironment("ZVFIX_LOG", path, sizeof path)) return;
    // OPEN_ALWAYS creates a missing log, and with append-only access every write lands at its end.
    const HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(file, a, lstrlenA(a), &written, nullptr);
    if (b) {
        WriteFile(file, " ", 1, &written, nullptr);
        WriteFile(file, b, lstrlenA(b), &written, nullptr);
    }
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
}
