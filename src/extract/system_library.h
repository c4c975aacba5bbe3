// Loading the system's own libraries from the system folder, never through the search path: a
// package is often started from a downloads folder, where a planted library of the same name would
// otherwise be loaded in their place.
#pragma once
#include <windows.h>

// LoadLibraryA of the system folder's `name`; null when it cannot be loaded or the path does not fit.
HMODULE LoadSystemLibrary(const char* name);
