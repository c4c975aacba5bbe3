#include "clean_up.h"

#include <windows.h>

#include "extension_library.h"
#include "file_routines.h"
#include "header_layout.h"
#include "header_parser.h"
#include "message_queue.h"
#include "path_routines.h"
#include "run_state.h"
#include "stage_timing.h"
#include "texts.h"

namespace {

// The [rename] section of wininit.ini, read whole: at most 31999 characters.
constexpr DWORD kRenameSectionSize = 32000;

// While something in the staging folder is still held, the command's processes get about seven
// seconds to let go of it: the removal is tried again every kReleasePoll milliseconds, with the
// windows kept alive in between.
constexpr unsigned kReleaseWait = 7000;
constexpr unsigned kReleasePoll = 100;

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

namespace {

// Empties and removes `folder`; what cannot be deleted is scheduled for the restart when
// `scheduleLeftovers` is set. True when the folder is gone afterwards (or is not ours to remove).
bool RemoveTree(const char* folder, bool scheduleLeftovers) {
    if (!HasStagingMark(folder)) return true;
    const int length = lstrlenA(folder);
    char path[zv::kPathBufferSize];
    if (length + 3 >= static_cast<int>(sizeof path)) return true;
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
                RemoveTree(path, scheduleLeftovers);
            } else if (!DeleteFileA(path) && scheduleLeftovers) {
                ScheduleDeleteAtRestart(path);
            }
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    lstrcpyA(path, folder);
    RemoveTrailingBackslash(path);
    if (RemoveDirectoryA(path)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    if (scheduleLeftovers) ScheduleDeleteAtRestart(path);
    return false;
}

// Removes the staging folder at once when nothing in it is held; otherwise keeps trying, for up
// to kReleaseWait milliseconds, until the command's processes have let go. What is still held then
// stays in place, or is scheduled for the restart when the session is ending.
void RemoveStagingFolderWhenFree(const char* folder) {
    bool gone = RemoveTree(folder, false);
    for (unsigned waited = 0; !gone && waited < kReleaseWait; waited += kReleasePoll) {
        const TimedStage timed(STAGE_PAUSE);
        DrainMessages(0);
        Sleep(kReleasePoll);
        gone = RemoveTree(folder, false);
    }
    if (!gone && gRunState.ShutdownSeen) RemoveTree(folder, true);
}

} // namespace

void RemoveStagingTree(const char* folder) {
    RemoveTree(folder, gRunState.ShutdownSeen);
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
        const TimedStage timed(STAGE_REMOVE_TREE);
        RemoveStagingFolderWhenFree(staging);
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
