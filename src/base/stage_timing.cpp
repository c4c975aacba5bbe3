/*
 * In measuring builds, adds up performance-counter ticks and counts per stage in two static arrays
 * indexed by Stage. Each TimedStage adds its elapsed ticks in its destructor, so the time of
 * nested scopes counts in both stages. WriteStageTimes converts the totals into one line per
 * stage.
 */
#include "stage_timing.h"

#ifdef ZV_STAGE_TIMING
#include <windows.h>

namespace {

// The order must match the Stage enumeration, with one name for each value before STAGE_COUNT.
const char* const kStageNames[STAGE_COUNT] = {
    "run",          "staging",      "staging-read",  "staging-write", "staging-crc",
    "drain",        "content-size", "extraction",    "reader-read",   "reader-seek",
    "reader-open",  "output-write", "notify-copy",   "free-space",    "output-create",
    "notify-close", "file-info",    "delete-pieces", "pause",         "remove-tree",
};

long long gTicks[STAGE_COUNT];
unsigned gCounts[STAGE_COUNT];

long long Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

} // namespace

TimedStage::TimedStage(Stage stage) : stage_(stage), start_(Now()) {}

TimedStage::~TimedStage() {
    // The time is added at the end of the scope, so a scope still open when WriteStageTimes runs
    // is not in the table.
    gTicks[stage_] += Now() - start_;
    ++gCounts[stage_];
}

void WriteStageTimes() {
    char path[MAX_PATH];
    // Nothing is written unless the variable is set.
    if (!GetEnvironmentVariableA("ZV_STAGE_TIMES", path, sizeof path)) return;
    const HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (unsigned i = 0; i < STAGE_COUNT; ++i) {
        // Microseconds, printed as milliseconds with three decimals (wsprintf has no floating point).
        const unsigned long long micro = static_cast<unsigned long long>(gTicks[i]) * 1000000u /
                                         static_cast<unsigned long long>(frequency.QuadPart);
        char line[96];
        const int n = wsprintfA(line, "%s %u %u.%03u\n", kStageNames[i], gCounts[i],
                                static_cast<unsigned>(micro / 1000), static_cast<unsigned>(micro % 1000));
        DWORD written;
        WriteFile(file, line, static_cast<DWORD>(n), &written, nullptr);
    }
    CloseHandle(file);
}
#endif
