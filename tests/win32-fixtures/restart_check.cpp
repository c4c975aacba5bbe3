// Guards the clean-up's removal of the staging folder and its delete-at-restart fallback, which no
// package run under Wine can reach (Wine's MoveFileExA always accepts a delayed delete): the real
// clean-up code, with MoveFileExA replaced by one that fails as on systems without delayed moves,
// so that every request goes to the [rename] section of wininit.ini. Checked:
//  - an absent section gets its first NUL= line; existing lines (and other sections) are kept, in
//    order, with the new line behind them; a section that already fills the read buffer is left
//    alone;
//  - RemoveStagingTree removes files and nested folders, those whose name begins with '.' too (".cfg",
//    "..x"), passes over only the listing's "." and "..", never touches a path without "kel", and
//    schedules what it cannot delete only once the session is ending;
//  - CleanUp waits seven seconds for a staging folder, removes it, and is harmless a second time.
// Prints a line per failure; the exit code is the number of failures.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clean_up.h"
#include "extension_library.h"
#include "run_state.h"
#include "texts.h"

// What clean_up.cpp needs from the rest of the program.
RunState gRunState;
zv::PackageHeader gPackageHeader;
ExtensionLibrary gExtensionLibrary;
char gLanguageFilePath[zv::kPathBufferSize];
static unsigned gDrainSeconds;
void* MemAlloc(std::uint32_t size) {
    return size ? HeapAlloc(GetProcessHeap(), 0, size) : nullptr;
}
void MemFree(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}
void DrainMessages(unsigned seconds) {
    gDrainSeconds += seconds;
}
void RemoveTrailingBackslash(char* path) {
    const size_t n = std::strlen(path);
    if (n && path[n - 1] == '\\') path[n - 1] = 0;
}

// The system without delayed moves: the clean-up's calls of MoveFileExA land here.
static int gMoveCalls;
static BOOL WINAPI FailingMoveFileEx(LPCSTR, LPCSTR, DWORD) {
    ++gMoveCalls;
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}
extern "C" {
void* gMoveFileExImport asm("__imp__MoveFileExA@12") = reinterpret_cast<void*>(&FailingMoveFileEx);
}

namespace {

int gFailures;
void Expect(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAIL: %s\n", what.c_str());
    ++gFailures;
}

std::string WininitPath() {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\wininit.ini";
}

// The [rename] section's lines, as the system reads them.
std::vector<std::string> RenameLines() {
    std::vector<char> buffer(200000);
    const DWORD n =
        GetPrivateProfileSectionA("rename", buffer.data(), static_cast<DWORD>(buffer.size()), "wininit.ini");
    std::vector<std::string> lines;
    for (DWORD i = 0; i < n; i += static_cast<DWORD>(lines.back().size()) + 1)
        lines.emplace_back(buffer.data() + i);
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines)
        all += "[" + line + "] ";
    return all;
}

std::string ShortForm(const std::string& path) {
    char shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    return n && n < sizeof shortPath ? shortPath : path;
}

void WriteFileText(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TempFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return temp; // ends in a backslash
}

void WininitSection() {
    const std::string ini = WininitPath();
    const std::string target = TempFolder() + "restart-target.txt";
    WriteFileText(target, "x");
    const std::string line = "NUL=" + ShortForm(target);

    DeleteFileA(ini.c_str());
    ScheduleDeleteAtRestart(target.c_str());
    Expect(gMoveCalls == 1, "MoveFileExA is asked first");
    Expect(Join(RenameLines()) == Join({line}), "first line of a new section: " + Join(RenameLines()));

    WriteFileText(
        ini, "[other]\r\nkey=value\r\n[rename]\r\nNUL=C:\\OLD1\r\nC:\\NEW=C:\\OLD2\r\n[last]\r\na=b\r\n");
    ScheduleDeleteAtRestart(target.c_str());
    Expect(Join(RenameLines()) == Join({"NUL=C:\\OLD1", "C:\\NEW=C:\\OLD2", line}),
           "appended behind the existing lines: " + Join(RenameLines()));
    char value[32];
    GetPrivateProfileStringA("other", "key", "", value, sizeof value, "wininit.ini");
    Expect(std::string(value) == "value", "other sections are kept");
    GetPrivateProfileStringA("last", "a", "", value, sizeof value, "wininit.ini");
    Expect(std::string(value) == "b", "the section after [rename] is kept");

    // A section of more than 31999 characters: the request is dropped, the section stays whole.
    std::string full = "[rename]\r\n";
    for (int i = 0; i < 1200; ++i)
        full += "NUL=C:\\a-long-enough-name-" + std::to_string(i) + "\r\n";
    WriteFileText(ini, full);
    const auto before = RenameLines();
    ScheduleDeleteAtRestart(target.c_str());
    Expect(RenameLines() == before, "a full section is left as it was");

    DeleteFileA(ini.c_str());
    DeleteFileA(target.c_str());
}

void StagingTree() {
    const std::string ini = WininitPath();
    DeleteFileA(ini.c_str());
    const std::string base = TempFolder();
    const std::string kel = base + "kelT\\";
    CreateDirectoryA(kel.c_str(), nullptr);
    CreateDirectoryA((kel + "sub").c_str(), nullptr);
    CreateDirectoryA((kel + "sub\\deeper").c_str(), nullptr);
    CreateDirectoryA((kel + ".cfg").c_str(), nullptr);
    CreateDirectoryA((kel + ".cfg\\.inner").c_str(), nullptr);
    CreateDirectoryA((kel + "..x").c_str(), nullptr);
    WriteFileText(kel + "a.txt", "a");
    WriteFileText(kel + "sub\\b.txt", "b");
    WriteFileText(kel + "sub\\deeper\\c.txt", "c");
    WriteFileText(kel + ".cfg\\d.txt", "d");
    WriteFileText(kel + ".cfg\\.inner\\f.txt", "f");
    WriteFileText(kel + "..x\\g.txt", "g");
    const std::string other = base + "otherT\\";
    CreateDirectoryA(other.c_str(), nullptr);
    WriteFileText(other + "e.txt", "e");

    gMoveCalls = 0;
    gRunState.ShutdownSeen = false;
    RemoveStagingTree(kel.c_str());
    RemoveStagingTree(other.c_str());
    Expect(!Exists(kel + "a.txt") && !Exists(kel + "sub"), "files and nested folders are removed");
    Expect(!Exists(kel + ".cfg") && !Exists(kel + "..x"), "folders whose name begins with '.' are removed");
    Expect(!Exists(kel), "the staging folder itself is removed");
    Expect(Exists(other + "e.txt"), "a path without \"kel\" is not touched");
    Expect(gMoveCalls == 0 && !Exists(ini), "nothing is scheduled while the session goes on");
    DeleteFileA((other + "e.txt").c_str());
    RemoveDirectoryA(other.c_str());

    // The session ends: a file held open elsewhere and its folder are scheduled, in that order.
    const std::string held = base + "kelU\\";
    CreateDirectoryA(held.c_str(), nullptr);
    WriteFileText(held + "free.txt", "f");
    const HANDLE file = CreateFileA((held + "held.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    gRunState.ShutdownSeen = true;
    RemoveStagingTree(held.c_str());
    gRunState.ShutdownSeen = false;
    std::string folder = held;
    folder.pop_back();
    Expect(!Exists(held + "free.txt"), "a free file is deleted");
    Expect(Join(RenameLines()) == Join({"NUL=" + ShortForm(held + "held.txt"), "NUL=" + ShortForm(folder)}),
           "the held file, then its folder, are scheduled: " + Join(RenameLines()));
    CloseHandle(file);
    DeleteFileA((held + "held.txt").c_str());
    RemoveDirectoryA(folder.c_str());
    DeleteFileA(ini.c_str());
}

void CleanUpTwice() {
    const std::string kel = TempFolder() + "kelV\\";
    CreateDirectoryA(kel.c_str(), nullptr);
    WriteFileText(kel + "a.txt", "a");
    gRunState.StagingFolder = static_cast<char*>(MemAlloc(260));
    std::strcpy(gRunState.StagingFolder, kel.c_str());
    gDrainSeconds = 0;
    CleanUp();
    Expect(gDrainSeconds == 7, "the clean-up waits seven seconds for the staging folder");
    Expect(!Exists(kel), "the staging folder is removed");
    Expect(gRunState.StagingFolder == nullptr, "the staging path is released");
    CleanUp();
    Expect(gDrainSeconds == 7, "a second clean-up finds nothing to wait for");
}

} // namespace

int main() {
    WininitSection();
    StagingTree();
    CleanUpTwice();
    if (gFailures == 0) std::printf("restart_check: all passed\n");
    return gFailures;
}
