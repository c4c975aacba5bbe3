// A package's command for the end-to-end tests; also registered as the program that opens
// documents, to record what the shell was asked to open. It logs its command line and working
// folder, then acts on words of its command line:
//   exit=N      ends with exit code N (default 0)
//   hold=NAME   creates NAME in the working folder and keeps it open, unshared, until it ends
//   linger=MS   with hold=, lets go of the file after MS milliseconds and logs "released NAME"
//   leave-holding=NAME
//               starts a copy of itself with hold=NAME (and its own linger=), waits until that
//               copy holds the file, and goes on without waiting for it to end: a command that
//               leaves a process behind which still uses a file of the staging folder
//   report-show logs the show value of its start-up information ("show unset" without one)
//   shutdown    sends the system's end-of-session query to the package's hidden window and waits
//               for its answer (the package cleans up meanwhile)
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "fixture_log.h"

namespace {

// Set by a copy started for leave-holding= once it holds its file.
constexpr char kHoldingEvent[] = "zvcmd-holding";

// Starts this program again with "hold=NAME linger=MS" in the working folder and waits until the
// copy holds the file.
void LeaveHolding(const char* name, const char* linger) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    char line[2 * MAX_PATH];
    wsprintfA(line, "\"%s\" hold=%s linger=%s", self, name, linger);
    const HANDLE holding = CreateEventA(nullptr, TRUE, FALSE, kHoldingEvent);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        LogLine("cannot start", line);
    } else {
        WaitForSingleObject(holding, 20000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(holding);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char folder[MAX_PATH];
    GetCurrentDirectoryA(sizeof folder, folder);
    LogLine("command", GetCommandLineA());
    LogLine("folder", folder);

    int exitCode = 0;
    HANDLE held = INVALID_HANDLE_VALUE;
    const char* heldName = nullptr;
    const char* linger = "0";
    for (int i = 1; i < __argc; ++i)
        if (std::strncmp(__argv[i], "linger=", 7) == 0) linger = __argv[i] + 7;
    for (int i = 1; i < __argc; ++i) {
        const char* word = __argv[i];
        if (std::strncmp(word, "exit=", 5) == 0) {
            exitCode = std::atoi(word + 5);
        } else if (std::strncmp(word, "hold=", 5) == 0) {
            held = CreateFileA(word + 5, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
            LogLine(held == INVALID_HANDLE_VALUE ? "cannot hold" : "holding", word + 5);
            heldName = word + 5;
            if (const HANDLE holding = OpenEventA(EVENT_MODIFY_STATE, FALSE, kHoldingEvent)) {
                SetEvent(holding);
                CloseHandle(holding);
            }
        } else if (std::strncmp(word, "leave-holding=", 14) == 0) {
            LeaveHolding(word + 14, linger);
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
    if (held != INVALID_HANDLE_VALUE) {
        if (const int ms = std::atoi(linger)) {
            Sleep(static_cast<DWORD>(ms));
            LogLine("released", heldName);
        }
        CloseHandle(held);
    }
    return exitCode;
}
