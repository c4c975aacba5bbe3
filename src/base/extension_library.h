// The package's extension library (header records 14 and 152) and its entry points, which the run
// sequence, the copy notification and the clean-up call at their moments.
#pragma once
#include <cstdint>

#include <windows.h>

#include "header_layout.h"

using PackageStartupEntry = std::int32_t(WINAPI*)();
using UnpackFileEntry = std::int32_t(WINAPI*)(const char* path);
using PackageShutdownEntry = std::int32_t(WINAPI*)();

// The entry points are null unless record 152 asked for them and they were resolved.
struct ExtensionLibrary {
    HMODULE Module;
    char Path[zv::kPathBufferSize];
    PackageStartupEntry PackageStartup;
    UnpackFileEntry UnpackFile;
    PackageShutdownEntry PackageShutdown;
};
extern ExtensionLibrary gExtensionLibrary;
