#include "unicode_files.h"

#include "system_library.h"

namespace {

// Resolved is set once the lookup was made; functions.CreateFile is null when it failed.
struct UnicodeLookup {
    bool resolved;
    UnicodeFileFunctions functions;
};
UnicodeLookup gUnicode;

// GetVersion's top bit: the Windows 9x family, whose Unicode file functions fail with
// ERROR_CALL_NOT_IMPLEMENTED.
constexpr DWORD kWindows9xFamily = 0x80000000;

} // namespace

const UnicodeFileFunctions* UnicodeFiles() {
    UnicodeLookup& u = gUnicode;
    if (!u.resolved) {
        u.resolved = true;
        if (!(GetVersion() & kWindows9xFamily)) {
            const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
            UnicodeFileFunctions& f = u.functions;
            f.CreateFile = LookUpEntry<decltype(f.CreateFile)>(kernel, "CreateFileW");
            f.CreateDirectory = LookUpEntry<decltype(f.CreateDirectory)>(kernel, "CreateDirectoryW");
            f.GetFileAttributes = LookUpEntry<decltype(f.GetFileAttributes)>(kernel, "GetFileAttributesW");
            f.SetFileAttributes = LookUpEntry<decltype(f.SetFileAttributes)>(kernel, "SetFileAttributesW");
            if (!f.CreateDirectory || !f.GetFileAttributes || !f.SetFileAttributes) f.CreateFile = nullptr;
        }
    }
    return u.functions.CreateFile ? &u.functions : nullptr;
}
