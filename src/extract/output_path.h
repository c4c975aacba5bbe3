// The path an extracted file is created at. A name stored in the ANSI code page gives an ANSI path. A
// name flagged UTF-8 gives a UTF-16 path for the system's Unicode file functions where it has them;
// where it has not (Windows 9x) it gives an ANSI path when the ANSI code page can spell the name, and
// is refused when it cannot, rather than written under another name.
#pragma once
#include <windows.h>

#include "header_layout.h"
#include "unicode_files.h"

struct OutputPath {
    // The path for the ANSI functions; beside a UTF-16 path, that path as the ANSI code page spells it
    // ('?' for what it cannot), for the overwrite prompt, messages and the extension library.
    char text[zv::kPathBufferSize];
    wchar_t wide[zv::kPathBufferSize];
    const UnicodeFileFunctions* unicode; // set when the file is reached through `wide`
};

// Sets `output` to the path of `storedName` under `folder` (keeping and making the stored folders with
// the package's keep-folders setting). Returns 0, or the run status that refuses the file:
// RUN_CORRUPT_CABINET for an unsafe name or a flagged one that is not strictly UTF-8,
// RUN_PATH_TOO_LONG for a path over 259 characters, RUN_CANNOT_WRITE_FILE for a flagged name the ANSI
// code page cannot spell on a system without Unicode file functions (after the system's text for it
// was shown).
int OutputPathFor(OutputPath& output, const char* folder, const char* storedName, bool flaggedUtf8);

// The path's attributes, INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD OutputAttributes(const OutputPath& path);
void SetOutputAttributes(const OutputPath& path, DWORD attributes);
// FileOpen of the path with `flags`, through the Unicode functions for a UTF-16 path.
int OpenOutputFile(OutputPath& path, int flags);
