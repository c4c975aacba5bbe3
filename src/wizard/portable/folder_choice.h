// The destination pages' folder check, apart from the file system: which text the attribute query
// is made for, and the class the answer gives. The pages add the query itself
// (ClassifyFolder in destination_page.cpp).
#pragma once
#include <cstdint>

#include "header_layout.h"

namespace zv {

// ClassifyFolder's answer for a folder text.
enum FolderClass : std::int32_t {
    FOLDER_CLASS_EXISTS = 2,     // names something that exists (a folder or a file)
    FOLDER_CLASS_DRIVE_ROOT = 1, // names a drive root that exists
    FOLDER_CLASS_NO_DRIVE = -1,  // names a drive root that does not exist
    FOLDER_CLASS_MISSING = -2,   // names something that does not exist (not a drive root)
};

// Copies `text` (at most 259 characters) into `query` (kPathBufferSize bytes) without its leading and
// trailing white space. A copy of two or three characters whose second is ':' is taken for a drive
// root: it gets a backslash unless it ends in one, then a dot, so that "C:" and "C:\" ask for the
// root folder itself ("C:\."). Returns whether the copy was taken for a drive root.
bool FolderQueryPath(const char* text, char* query);

// The class of a folder text from FolderQueryPath's answer and whether the query found attributes.
FolderClass FolderClassOf(bool driveRoot, bool exists);

} // namespace zv
