// A package's command for the end-to-end tests; also registered as the program that opens
// documents, to record what the shell was asked to open. It logs its command line and working
// folder, then acts on words of its command line:
//   exit=N      ends with exit code N (default 0)
//   hold=NAME   creates NAME in the working folder and keeps it open, unshared, until it ends
//   report-show logs the show value of its start-up information ("show unset" without one)
//   shutdown    sends the system's end-of-session query to the package's hidden window and waits
//               for its answer (the package cleans up meanwhile)
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "fixture_log.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char folder[MAX_PATH];
    GetCurrentDirectoryA(sizeof folder, folder);
    LogLine("command", GetCommandLineA());
    LogLine("folder", folder);

    int exitCode = 0;
    HANDLE held = INVALID_HANDLE_VALUE;
    for (int i = 1; i < __argc; ++i) {
        const char* word = __argv[i];
        if (std::strncmp(word, "exit=", 5) == 0) {
            exitCode = std::atoi(word + 5);
        } else if (std::strncmp(word, "hold=", 5) == 0) {
            held = CreateFileA(word + 5, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
            LogLine(held == INVALID_HANDLE_VALUE ? "cannot hold" : "holding", word + 5);
        } else if (std::strcmp(word, "report-show") == 0) {
            STARTUPINFOA info{};
            info.cb = sizeof info;
            GetStartupInfoA(&info);
            char value[16];
            wsprintfA(value, "%u", info.wShowWindow);
            LogLine("show", (info.dwFlags & STARTF_USESHOWWINDOW) ? value : "unset");
        } else if (std::strcmp(word, "shutdown") == 0) {
            const HWND watch = FindWindowA(nullptr, "should not see me");
            if (!watch) {
                LogLine("no shutdown window", nullptr);
                continue;
            }
            DWORD_PTR answer = 0;
            const LRESULT sent =
                SendMessageTimeoutA(watch, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 60000, &answer);
            LogLine(sent ? "shutdown answered" : "shutdown not answered", nullptr);
        }
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    return exitCode;
}
