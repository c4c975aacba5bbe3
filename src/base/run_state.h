// RunState: the process-wide flags, statuses and working paths of one run, and the process-wide
// PackageHeader. Both start zeroed; the clean-up empties every reference it releases. The
// command-line switches that only the run sequence reads stay with it (switches.h).
#pragma once
#include <windows.h>

#include <cstdint>

#include "package_header.h"
#include "status_codes.h"

// RunState::OverwritePolicy: what happens to a file that already exists. Start-up sets "ask", /s
// "always", and every answer of the overwrite prompt replaces it; values other than "ask" and
// "never" act as "always".
enum OverwriteMode : std::uint32_t {
    OVERWRITE_ASK = 0,
    OVERWRITE_NEVER = 1,
    OVERWRITE_ALWAYS = 2,
};

struct ProgressSink;

struct RunState {
    bool Silent;
    bool Cancelled;
    bool PieceDamaged;
    std::int32_t RunStatus;         // RunStatusCode of the last extraction run
    std::int32_t NotificationError; // the RunStatusCode a cabinet notification stopped the copy with, or 0
    bool ExtractionAborted;
    bool ShutdownSeen;
    std::uint32_t CommandExitCode;
    std::uint32_t OverwritePolicy; // OverwriteMode
    std::uint32_t PageFlags;       // PageFlag bits (page_list.h): the pages the wizard shows

    char* PasswordText;   // kPasswordTextSize bytes
    char* StagingFolder;  // 260 bytes
    char* TargetFolder;   // 260 bytes
    char* SpaceCheckRoot; // 260 bytes
    char* ScratchText;    // kScratchTextSize bytes
    // The progress page's display while an extraction runs (progress_sink.h); null in a silent run.
    const ProgressSink* Progress;

    HINSTANCE Module;
    HMODULE RichEditLibrary;
};

inline constexpr DWORD kPasswordTextSize = 128;
inline constexpr DWORD kScratchTextSize = 520;

extern RunState gRunState;
extern zv::PackageHeader gPackageHeader;
