// A package's extension library for the end-to-end tests. It logs every call with its argument
// (and, when loaded, its own path, which shows the temporary folder the program chose), and takes
// its answers from the environment:
//   ZVEXT_STARTUP=N  PackageStartup returns N (default 0)
//   ZVEXT_SKIP=NAME  UnpackFile returns 0 for a path ending in \NAME (default: 1 for every file)
//   ZVEXT_DELAY=MS   UnpackFile waits MS milliseconds first (an extraction that lasts, for the GUI tests)
#include <windows.h>

#include "fixture_log.h"

namespace {

int ParseInt(const char* text) {
    const bool negative = *text == '-';
    if (negative) ++text;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

bool EndsWithName(const char* path, const char* name) {
    const int pathLength = lstrlenA(path);
    const int nameLength = lstrlenA(name);
    if (nameLength == 0 || pathLength <= nameLength || path[pathLength - nameLength - 1] != '\\')
        return false;
    return lstrcmpiA(path + pathLength - nameLength, name) == 0;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH];
        if (GetModuleFileNameA(module, path, sizeof path)) LogLine("loaded", path);
    } else if (reason == DLL_PROCESS_DETACH) {
        LogLine("unloaded", nullptr);
    }
    return TRUE;
}

__declspec(dllexport) int WINAPI PackageStartup() {
    char value[32];
    const int result = ReadEnvironment("ZVEXT_STARTUP", value, sizeof value) ? ParseInt(value) : 0;
    wsprintfA(value, "%d", result);
    LogLine("PackageStartup ->", value);
    return result;
}

__declspec(dllexport) int WINAPI UnpackFile(const char* path) {
    char skip[MAX_PATH];
    char delay[16];
    if (ReadEnvironment("ZVEXT_DELAY", delay, sizeof delay)) Sleep(static_cast<DWORD>(ParseInt(delay)));
    const bool skipped = ReadEnvironment("ZVEXT_SKIP", skip, sizeof skip) && EndsWithName(path, skip);
    LogLine(skipped ? "UnpackFile skip" : "UnpackFile", path);
    return skipped ? 0 : 1;
}

__declspec(dllexport) int WINAPI PackageShutdown() {
    LogLine("PackageShutdown", nullptr);
    return 0;
}

} // extern "C"
