#include "run_command.h"

#include <windows.h>

#include "clean_up.h"
#include "header_layout.h"
#include "message_queue.h"
#include "path_routines.h"
#include "resource_ids.h"
#include "run_state.h"
#include "switches.h"
#include "texts.h"

namespace {

constexpr int kCommandLineSize = zv::kPathBufferSize;
constexpr int kExecuteCaptionSize = 100;

// Fills the start-up information of the new process: the program's own, with the window state of
// ShowCode applied (header_layout.h; any other value keeps the received show value but forces its
// use).
void FillStartupInfo(STARTUPINFOA& info) {
    info = STARTUPINFOA{};
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    const std::uint32_t code = gPackageHeader.ShowCode;
    if (code == zv::SHOW_CODE_AS_RECEIVED) return;
    info.dwFlags |= STARTF_USESHOWWINDOW;
    if (code == zv::SHOW_CODE_NORMAL)
        info.wShowWindow = SW_SHOW;
    else if (code == zv::SHOW_CODE_MINIMISED)
        info.wShowWindow = SW_MINIMIZE;
    else if (code == zv::SHOW_CODE_MAXIMISED)
        info.wShowWindow = SW_MAXIMIZE;
}

// True when `path`'s extension (from its last '.', scanned by characters) is .exe, .com or .bat in
// any case.
bool IsProgram(const char* path) {
    const char* dot = nullptr;
    for (const char* p = path; *p; p = CharNextA(p))
        if (*p == '.') dot = p;
    if (!dot) return false;
    static const char* const kProgramExtensions[] = {".exe", ".com", ".bat"};
    for (const char* extension : kProgramExtensions)
        if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, dot, -1, extension, -1) == CSTR_EQUAL)
            return true;
    return false;
}

// Appends `text` to `buffer` (kCommandLineSize bytes); false when it would not fit.
bool Append(char* buffer, const char* text) {
    if (lstrlenA(buffer) + lstrlenA(text) >= kCommandLineSize) return false;
    lstrcatA(buffer, text);
    return true;
}

// The quoted program path, then ExtraArguments and CommandArguments, each after a blank. False
// when the whole line would not stay below 260 characters: such a line is refused, never cut.
bool BuildCommandLine(char* line, const char* program) {
    line[0] = 0;
    const char* extra = AppliedSwitches().ExtraArguments;
    const char* arguments = gPackageHeader.CommandArguments;
    return Append(line, "\"") && Append(line, program) && Append(line, "\"") &&
           (!extra || (Append(line, " ") && Append(line, extra))) &&
           (!arguments || (Append(line, " ") && Append(line, arguments)));
}

// The hidden window that hears the system ask to end the session while the command runs: it runs
// the clean-up at once and leaves the answer to the system's default.
INT_PTR CALLBACK ShutdownWatch(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_QUERYENDSESSION) {
        gRunState.ShutdownSeen = true;
        CleanUp();
    }
    return FALSE;
}

// The box for a program that cannot be started; shown in silent mode too.
void ShowExecuteFailure(const char* line) {
    char caption[kExecuteCaptionSize];
    LoadTextOrBuiltin(kStringsSection, IDS_EXECUTE_FAILURE, IDS_EXECUTE_FAILURE_CAPTION, caption,
                      sizeof caption);
    MessageBoxA(nullptr, line, caption, MB_OK);
}

} // namespace

std::int32_t RunCommand() {
    STARTUPINFOA startup;
    FillStartupInfo(startup);
    RunState& run = gRunState;
    const zv::PackageHeader& header = gPackageHeader;
    if (run.ExtractionAborted) return zv::RUN_OK;

    // Working folder: the destination, or the staging folder when the files went there.
    char folder[zv::kPathBufferSize];
    const char* source = header.Destination && !header.UseTempFolder ? header.Destination : run.StagingFolder;
    lstrcpynA(folder, source ? source : "", sizeof folder);

    // The command is looked up in the working folder first, then left to the system's search.
    const char* command = header.Command;
    char program[zv::kPathBufferSize];
    lstrcpyA(program, folder);
    AppendBackslash(program, sizeof program);
    const bool fits = lstrlenA(program) + lstrlenA(command) < static_cast<int>(sizeof program);
    if (fits) lstrcatA(program, command);
    if (!fits || !PathExists(program)) {
        if (lstrlenA(command) >= static_cast<int>(sizeof program)) {
            ShowExecuteFailure(command);
            return zv::RUN_COMMAND_FAILED;
        }
        lstrcpyA(program, command);
    }
    RemoveTrailingBackslash(folder);
    const char* directory = folder[0] ? folder : nullptr;

    if (!IsProgram(program)) {
        // A document goes to the shell, which gives no process to wait for.
        // Without a show value of its own the start-up information carries none: the shell gets the
        // default one then.
        const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
        const HINSTANCE result =
            ShellExecuteA(nullptr, "open", program, header.CommandArguments, directory, show);
        if (reinterpret_cast<INT_PTR>(result) <= 32) return zv::RUN_COMMAND_FAILED;
        DrainMessages(0);
        return zv::RUN_OK;
    }

    char line[kCommandLineSize];
    if (!BuildCommandLine(line, program)) {
        ShowExecuteFailure(program);
        return zv::RUN_COMMAND_FAILED;
    }
    const HWND watch =
        CreateDialogParamA(run.Module, MAKEINTRESOURCEA(IDD_SHUTDOWN_WATCH), nullptr, ShutdownWatch, 0);
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &process)) {
        ShowExecuteFailure(line);
        if (watch) DestroyWindow(watch);
        return zv::RUN_COMMAND_FAILED;
    }
    do {
        DrainMessages(0);
    } while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    run.CommandExitCode = exitCode;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (watch) DestroyWindow(watch);
    return zv::RUN_OK;
}
