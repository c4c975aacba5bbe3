#include "run_command.h"

#include <windows.h>

#include "run_state.h"

// Starting the command lands with command support; it is only reached after an extraction, which
// cannot succeed before then either.
std::int32_t RunCommand() { return RUN_COMMAND_FAILED; }

void DrainMessages(unsigned seconds) {
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (seconds == 0) return;
        Sleep(1000);
        --seconds;
    }
}

bool PathExists(const char* path) {
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

void AppendBackslash(char* path, unsigned size) {
    const char* last = nullptr;
    for (const char* p = path; *p; p = CharNextA(p))
        last = p;
    if (last && *last == '\\') return;
    const int length = lstrlenA(path);
    if (static_cast<unsigned>(length) + 2 > size) return;
    path[length] = '\\';
    path[length + 1] = 0;
}

void RemoveTrailingBackslash(char* path) {
    const int length = lstrlenA(path);
    if (length && path[length - 1] == '\\') path[length - 1] = 0;
}
