#include "destination_path.h"

#include <windows.h>

#include "header_layout.h"
#include "path_routines.h"
#include "run_state.h"
#include "stored_name.h"

namespace {

bool KeepsFolders() {
    return gPackageHeader.KeepFoldersText && (gPackageHeader.OptionFlags & zv::OPTION_KEEP_FOLDERS);
}

} // namespace

bool StoredNameIsSafe(const char* storedName) {
    return zv::JudgeStoredName(storedName, [](const char* p) -> const char* { return CharNextA(p); }) ==
           zv::STORED_NAME_SAFE;
}

void CollapseRepeats(char* text, char c) {
    if (!*text) return;
    char* out = text + 1;
    for (const char* in = text + 1; *in; ++in)
        if (!(*in == c && in[-1] == c)) *out++ = *in;
    *out = 0;
}

char* DestinationPathFor(char* output, const char* folder, const char* storedName) {
    constexpr int kLimit = zv::kPathBufferSize - 1;
    char work[zv::kPathBufferSize];
    lstrcpynA(work, storedName, zv::kPathBufferSize);
    char* lastBackslash = nullptr;
    for (char* p = work; *p; ++p)
        if (*p == '\\') lastBackslash = p;
    const char* fileName = work;
    const char* folderPart = nullptr;
    if (lastBackslash) {
        *lastBackslash = 0;
        folderPart = work;
        fileName = lastBackslash + 1;
    }

    // Folder, stored folders, a separator and the name: refused before anything is written when the
    // whole could not fit.
    const bool keep = KeepsFolders();
    int length = lstrlenA(folder) + lstrlenA(fileName);
    if (keep) length += 1 + (folderPart ? lstrlenA(folderPart) : 0);
    if (length > kLimit) return nullptr;

    lstrcpyA(output, folder);
    if (keep) {
        if (folderPart) {
            lstrcatA(output, folderPart);
            CollapseRepeats(output, '\\');
        }
        if (!FolderExists(output)) CreateFolderPath(output);
        AppendBackslash(output, zv::kPathBufferSize);
    }
    lstrcatA(output, fileName);
    return output;
}
