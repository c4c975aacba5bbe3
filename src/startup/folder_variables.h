// The folder variables %1%..%6% (program files, common files, Windows, system, Windows\SYSTEM32,
// temporary folder) and the folder routines shared by the program.
#pragma once

// Fills the six entries once, before the package is read.
void FillFolderVariables();
// Entry 1..6, or null when absent (numbers outside 1..6 are absent).
const char* FolderVariable(int number);
// The temporary folder (entry 6), without a trailing backslash.
const char* TempFolder();
// True when `path` names an existing folder.
bool FolderExists(const char* path);
// Creates `path` with any missing parents: 0 when the folder exists afterwards, 7 when access was
// denied, 1 otherwise.
int CreateFolderPath(const char* path);
