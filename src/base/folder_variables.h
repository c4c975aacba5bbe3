// The folder variables %1%..%6% (program files, common files, Windows, system, Windows\SYSTEM32,
// temporary folder).
#pragma once

// Fills the six entries once, before the package is read.
void FillFolderVariables();
// Entry 1..6, or null when absent (numbers outside 1..6 are absent).
const char* FolderVariable(int number);
// The temporary folder (entry 6), without a trailing backslash.
const char* TempFolder();
