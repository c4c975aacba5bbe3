// The process entry point and the ending: every run passes once through start-up, the run
// sequence and the clean-up, and ends with the final status or the command's exit code.
#include <windows.h>

#include "clean_up.h"
#include "file_routines.h"
#include "folder_variables.h"
#include "header_layout.h"
#include "read_package.h"
#include "resource_ids.h"
#include "run_sequence.h"
#include "run_state.h"
#include "show_message.h"
#include "switches.h"
#include "system_library.h"

RunState gRunState;
zv::PackageHeader gPackageHeader;

namespace {

// SW_SHOWDEFAULT is what the program gets when its start-up information carries no show value.
constexpr DWORD kDefaultShowValue = 10;

// The command line without the program's own name (quoted or not) and the blanks after it.
const char* ArgumentText() {
    const char* p = GetCommandLineA();
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
        }
        if (*p) ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

DWORD StartupShowValue() {
    STARTUPINFOA info;
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    return (info.dwFlags & STARTF_USESHOWWINDOW) ? info.wShowWindow : kDefaultShowValue;
}

char* AllocateText(DWORD size) {
    char* text = static_cast<char*>(MemAlloc(size));
    if (text) text[0] = 0;
    return text;
}

// Steps 1 to 7 of start-up: working texts, folder variables, the rich-text library, the package,
// the switches.
std::int32_t StartUp(const char* arguments) {
    RunState& run = gRunState;
    run.ScratchText = AllocateText(kScratchTextSize);
    run.PasswordText = AllocateText(kPasswordTextSize);
    run.StagingFolder = AllocateText(zv::kPathBufferSize);
    run.TargetFolder = AllocateText(zv::kPathBufferSize);
    run.SpaceCheckRoot = AllocateText(zv::kPathBufferSize);
    if (!run.ScratchText || !run.PasswordText || !run.StagingFolder || !run.TargetFolder ||
        !run.SpaceCheckRoot)
        return zv::RUN_NO_MEMORY;

    FillFolderVariables();
    // From the system folder by its full path, never through the search path.
    run.RichEditLibrary = LoadSystemLibrary("RICHED32.DLL");

    char* ownPath = AllocateText(zv::kPathBufferSize);
    if (!ownPath) return zv::RUN_NO_MEMORY;
    GetModuleFileNameA(nullptr, ownPath, zv::kPathBufferSize);
    const std::int32_t status = ReadPackage(ownPath);
    MemFree(ownPath);
    if (status != zv::RUN_OK) return status;

    run.OverwritePolicy = OVERWRITE_ASK;
    if (*arguments) ApplySwitches(arguments);
    return zv::RUN_OK;
}

} // namespace

extern "C" void StartProgram() {
    gRunState.Module = GetModuleHandleA(nullptr);
    gPackageHeader.ShowCode = StartupShowValue();

    std::int32_t status = StartUp(ArgumentText());
    if (status == zv::RUN_OK) status = RunSequence();

    if (status > 0 && !gRunState.Cancelled)
        ShowMessage(GetDesktopWindow(), static_cast<unsigned>(status), IDS_ERROR_CAPTION,
                    MB_ICONERROR | MB_OK);
    const UINT exitCode = status != zv::RUN_OK ? static_cast<UINT>(status) : gRunState.CommandExitCode;
    CleanUp();
    ExitProcess(exitCode);
}
