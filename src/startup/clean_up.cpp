#include "clean_up.h"

#include <windows.h>

#include "blob_records.h"
#include "file_routines.h"
#include "header_parser.h"
#include "run_state.h"

namespace {

void ReleaseText(char*& text) {
    MemFree(text);
    text = nullptr;
}

} // namespace

int CleanUp() {
    RunState& run = gRunState;
    if (run.RichEditLibrary) {
        FreeLibrary(run.RichEditLibrary);
        run.RichEditLibrary = nullptr;
    }
    if (gLanguageFilePath[0]) {
        DeleteFileA(gLanguageFilePath);
        gLanguageFilePath[0] = 0;
    }
    ExtensionLibrary& ext = gExtensionLibrary;
    if (ext.Module) {
        if (ext.PackageShutdown) ext.PackageShutdown();
        FreeLibrary(ext.Module);
        DeleteFileA(ext.Path);
        ext = ExtensionLibrary{};
    }
    zv::ReleaseHeader(gPackageHeader, MemFree);
    ReleaseText(run.ScratchText);
    ReleaseText(run.PasswordText);
    ReleaseText(run.StagingFolder);
    ReleaseText(run.TargetFolder);
    ReleaseText(run.SpaceCheckRoot);
    return 0;
}
