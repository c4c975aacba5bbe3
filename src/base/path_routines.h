// The path routines every part of the program shares: existence tests, trailing backslashes and
// folder creation. Paths are scanned by characters of the system's multibyte code page, so that the
// second byte of a double-byte character is never taken for a separator.
#pragma once

// CreateFolderPath's results.
enum FolderResult : int {
    FOLDER_READY = 0,         // the folder exists afterwards
    FOLDER_NOT_CREATED = 1,   // any other failure, such as a drive that does not exist
    FOLDER_ACCESS_DENIED = 7, // the system refused access to the folder or a parent
};

// True when a file or folder of that name exists.
bool PathExists(const char* path);
// True when `path` names an existing folder.
bool FolderExists(const char* path);
// Creates `path` with any missing parents (FolderResult).
int CreateFolderPath(const char* path);
// Appends a backslash unless the text already ends in one that is a character of its own (not the
// second byte of a double-byte character). `size` is the buffer's size.
void AppendBackslash(char* path, unsigned size);
// Removes one final backslash, if there is one.
void RemoveTrailingBackslash(char* path);
