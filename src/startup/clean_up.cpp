#include "clean_up.h"

#include <windows.h>

#include "extension_library.h"
#include "file_routines.h"
#include "header_layout.h"
#include "header_parser.h"
#include "message_queue.h"
#include "path_routines.h"
#include "run_state.h"
#include "texts.h"

namespace {

// The [rename] section of wininit.ini, read whole: at most 31999 characters.
constexpr DWORD kRenameSectionSize = 32000;

void ReleaseText(char*& text) {
    MemFree(text);
    text = nullptr;
}

// True when `text` contains "kel", case included.
bool HasStagingMark(const char* text) {
    for (; text[0]; ++text)
        if (text[0] == 'k' && text[1] == 'e' && text[2] == 'l') return true;
    return false;
}

// The delete goes to wininit.ini on systems whose MoveFileExA cannot delay it.
void ScheduleInWininit(const char* path) {
    char shortPath[zv::kPathBufferSize];
    const DWORD n = GetShortPathNameA(path, shortPath, sizeof shortPath);
    if (n == 0 || n >= sizeof shortPath) lstrcpynA(shortPath, path, sizeof shortPath);

    char* section = static_cast<char*>(MemAlloc(kRenameSectionSize));
    if (!section) return;
    const DWORD used = GetPrivateProfileSectionA("rename", section, kRenameSectionSize, "wininit.ini");
    if (used == 0) {
        WritePrivateProfileStringA("rename", "NUL", shortPath, "wininit.ini");
    } else {
        // The section's lines end in zero bytes and the whole in a second one. When the section
        // already fills the buffer (the system cut it), writing it back would lose lines, so the
        // request is dropped; so it is when the new line does not fit behind the existing ones.
        const DWORD line = 4 + static_cast<DWORD>(lstrlenA(shortPath)) + 1;
        if (used < kRenameSectionSize - 2 && used + line + 1 <= kRenameSectionSize) {
            char* end = section + used;
            lstrcpyA(end, "NUL=");
            lstrcpyA(end + 4, shortPath);
            end[line] = 0;
            WritePrivateProfileSectionA("rename", section, "wininit.ini");
        }
    }
    MemFree(section);
}

// "." or "..", the entries by which a listing names the folder itself and its parent.
bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

void ScheduleDeleteAtRestart(const char* path) {
    if (MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return;
    ScheduleInWininit(path);
}

void RemoveStagingTree(const char* folder) {
    if (!HasStagingMark(folder)) return;
    const int length = lstrlenA(folder);
    char path[zv::kPathBufferSize];
    if (length + 3 >= static_cast<int>(sizeof path)) return;
    lstrcpyA(path, folder);
    lstrcpyA(path + length, "*.*");

    WIN32_FIND_DATAA entry;
    const HANDLE find = FindFirstFileA(path, &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const int nameLength = lstrlenA(entry.cFileName);
            if (length + nameLength + 1 >= static_cast<int>(sizeof path)) continue;
            lstrcpyA(path + length, entry.cFileName);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // The listing's own entries; every other folder goes, ".cfg" as much as "sub".
                if (IsDotEntry(entry.cFileName)) continue;
                lstrcpyA(path + length + nameLength, "\\");
                RemoveStagingTree(path);
            } else if (!DeleteFileA(path) && gRunState.ShutdownSeen) {
                ScheduleDeleteAtRestart(path);
            }
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    lstrcpyA(path, folder);
    RemoveTrailingBackslash(path);
    if (!RemoveDirectoryA(path) && gRunState.ShutdownSeen) ScheduleDeleteAtRestart(path);
}

int CleanUp() {
    RunState& run = gRunState;
    if (run.RichEditLibrary) {
        FreeLibrary(run.RichEditLibrary);
        run.RichEditLibrary = nullptr;
    }
    if (run.StagingFolder && run.StagingFolder[0]) {
        // The path is emptied before the wait: a clean-up started from a window while this one
        // drains the queue finds nothing to remove.
        char staging[zv::kPathBufferSize];
        lstrcpynA(staging, run.StagingFolder, sizeof staging);
        run.StagingFolder[0] = 0;
        // The command's own processes get about seven seconds to let go of the files.
        DrainMessages(7);
        RemoveStagingTree(staging);
    }
    if (gLanguageFilePath[0]) {
        DeleteFileA(gLanguageFilePath);
        gLanguageFilePath[0] = 0;
    }
    ExtensionLibrary& ext = gExtensionLibrary;
    if (ext.Module) {
        const PackageShutdownEntry shutdown = ext.PackageShutdown;
        const HMODULE module = ext.Module;
        ext.Module = nullptr;
        if (shutdown) shutdown();
        FreeLibrary(module);
    }
    // An unpacked library that failed to load is deleted too.
    if (ext.Path[0]) DeleteFileA(ext.Path);
    ext = ExtensionLibrary{};
    zv::ReleaseHeader(gPackageHeader, MemFree);
    ReleaseText(run.ScratchText);
    ReleaseText(run.PasswordText);
    ReleaseText(run.StagingFolder);
    ReleaseText(run.TargetFolder);
    ReleaseText(run.SpaceCheckRoot);
    return 0;
}
