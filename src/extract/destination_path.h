// Where a stored file goes: the output path under the target folder, with or without the stored
// folders, and the test that keeps stored names inside that folder.
#pragma once

#include "unicode_files.h"

// True when `storedName` can be written as it stands inside the folder it is extracted to: no ".."
// part, no drive or stream colon, no leading separator, no control or reserved character, no device
// name, no part ending in a dot or a blank (zv::JudgeStoredName, stepping by the system's characters).
bool StoredNameIsSafe(const char* storedName);

// Builds the output path for `storedName` under `folder` into `output` (260 bytes) and returns it;
// null when the path would not fit in 259 characters. With the package's keep-folders setting the
// stored folders are kept (and created); without it every file goes straight into `folder`.
char* DestinationPathFor(char* output, const char* folder, const char* storedName);

// As DestinationPathFor, in UTF-16 for the system's Unicode functions: `folder` in the ANSI code page,
// `storedName` decoded from UTF-8. Stored folders are made with `unicode`; null when the path would not
// fit in 259 units.
wchar_t* WideDestinationPathFor(const UnicodeFileFunctions& unicode, wchar_t* output, const char* folder,
                                const wchar_t* storedName);

// Drops every `c` that directly follows another `c`, in place.
void CollapseRepeats(char* text, char c);
