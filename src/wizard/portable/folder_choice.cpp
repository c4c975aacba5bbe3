#include "folder_choice.h"

#include "white_space.h"

namespace zv {

bool FolderQueryPath(const char* text, char* query) {
    std::uint32_t n = 0;
    while (n < kPathBufferSize - 1 && text[n]) {
        query[n] = text[n];
        ++n;
    }
    query[n] = 0;
    TrimLeadingWhiteSpace(query);
    TrimTrailingWhiteSpace(query);
    n = 0;
    while (query[n])
        ++n;
    if ((n != 2 && n != 3) || query[1] != ':') return false;
    // A third character that is a backslash is one of its own: ':' is never the lead byte of a
    // double-byte character, so nothing pairs with it. Any other third character is kept, and the
    // backslash goes after it.
    if (n == 2 || query[2] != '\\') query[n++] = '\\';
    query[n++] = '.';
    query[n] = 0;
    return true;
}

FolderClass FolderClassOf(bool driveRoot, bool exists) {
    if (driveRoot) return exists ? FOLDER_CLASS_DRIVE_ROOT : FOLDER_CLASS_NO_DRIVE;
    return exists ? FOLDER_CLASS_EXISTS : FOLDER_CLASS_MISSING;
}

} // namespace zv
