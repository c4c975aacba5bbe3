// RunState: the process-wide flags, statuses and working paths of one run, and the process-wide
// PackageHeader. Both start zeroed; the clean-up empties every reference it releases.
#pragma once
#include <windows.h>

#include <cstdint>

#include "package_header.h"

// Status codes: 0 success; a positive status is also the number of the message shown for it; a
// negative status ends the run without a message.
enum RunStatusCode : std::int32_t {
    RUN_OK = 0,
    RUN_GENERIC_ERROR = 1, // "Zentrovar Error"
    RUN_PIECE_DAMAGED = 2,
    RUN_CANNOT_OPEN_SELF = 3,
    RUN_NO_PACKAGE = 13, // nothing follows the executable image
    RUN_BAD_HEADER = 14,
    RUN_NO_MEMORY = 38,
    RUN_EXTENSION_INIT = 48,
    RUN_COMMAND_FAILED = 12,
    RUN_SILENT_FAILURE = -1,
};

// Built-in string numbers used as captions.
enum CaptionNumber : unsigned {
    CAPTION_ERROR = 1,   // "Zentrovar Error"
    CAPTION_PRODUCT = 4, // "Zentrovar"
};

struct RunState {
    bool Silent;
    bool Cancelled;
    bool PieceDamaged;
    std::int32_t RunStatus;
    std::int32_t NotificationError;
    bool ExtractionAborted;
    bool ShutdownSeen;
    std::uint32_t CommandExitCode;
    std::uint32_t OverwritePolicy; // 0 ask, 1 never overwrite, 2 always overwrite
    std::uint32_t PageFlags;       // 1 welcome, 2 licence, 4 password, 8 destination page

    // Switch fields.
    const char* ExtraArguments;
    bool ForceDestinationPage;
    bool NoDestinationPage;
    bool ForceChoicePage;
    bool ForcePlainFolderPage;
    bool SwitchUseTemp;
    bool SwitchUseDestination;

    char* PasswordText;   // 128 bytes
    char* StagingFolder;  // 260 bytes
    char* TargetFolder;   // 260 bytes
    char* SpaceCheckRoot; // 260 bytes
    char* ScratchText;    // 520 bytes
    HWND ProgressWindow;

    HINSTANCE Module;
    HMODULE RichEditLibrary;
};

inline constexpr DWORD kPasswordTextSize = 128;
inline constexpr DWORD kScratchTextSize = 520;

extern RunState gRunState;
extern zv::PackageHeader gPackageHeader;
