#include "destination_path.h"

#include <windows.h>

#include "header_layout.h"
#include "path_routines.h"
#include "run_state.h"
#include "stored_name.h"
#include "unicode_files.h"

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

wchar_t* WideDestinationPathFor(const UnicodeFileFunctions& unicode, wchar_t* output, const char* folder,
                                const wchar_t* storedName) {
    constexpr int kLimit = zv::kPathBufferSize - 1;
    int length = MultiByteToWideChar(CP_ACP, 0, folder, -1, output, zv::kPathBufferSize) - 1;
    if (length < 0) return nullptr;
    const int folderLength = length;
    // Without the stored folders only the part after the last backslash is kept.
    const bool keep = KeepsFolders();
    const wchar_t* name = storedName;
    if (!keep)
        for (const wchar_t* p = storedName; *p; ++p)
            if (*p == '\\') name = p + 1;
    int lastSeparator = 0; // where the stored folders end; 0 when the name has none
    for (const wchar_t* p = name; *p; ++p) {
        if (*p == '\\') {
            if (length && output[length - 1] == '\\') continue; // doubled separators collapse
            lastSeparator = length;
        }
        if (length == kLimit) return nullptr;
        output[length++] = *p;
    }
    output[length] = 0;
    if (lastSeparator) {
        // Each missing stored folder is made in turn, outermost first; one the system will not make
        // shows when the file cannot be created in it.
        output[lastSeparator] = 0;
        const DWORD attributes = unicode.GetFileAttributes(output);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            for (int i = folderLength; i <= lastSeparator; ++i) {
                if (output[i] && output[i] != '\\') continue;
                const wchar_t kept = output[i];
                output[i] = 0;
                unicode.CreateDirectory(output, nullptr);
                output[i] = kept;
            }
        output[lastSeparator] = '\\';
    }
    return output;
}
