// Loading the system's own libraries from the system folder, never through the search path: a
// package is often started from a downloads folder, where a planted library of the same name would
// otherwise be loaded in their place. And looking up a library's entry points at run time.
#pragma once
#include <windows.h>

// LoadLibraryA of the system folder's `name`; null when it cannot be loaded or the path does not fit.
HMODULE LoadSystemLibrary(const char* name);

// Entry point `name` of `module` as its own type; null when it is missing or there is no module.
// GetProcAddress returns a generic pointer, converted here once for every caller.
template <typename Entry> Entry LookUpEntry(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
