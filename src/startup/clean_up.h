// The clean-up that ends every run. It empties every reference it releases, so a second call
// finds nothing left to do.
#pragma once

int CleanUp();
// Empties and removes a staging folder (a path ending in a backslash, at most 259 characters).
// Only a path containing "kel" is touched; below it every file and folder is removed.
void RemoveStagingTree(const char* folder);
// Has the file or folder deleted at the next system start.
void ScheduleDeleteAtRestart(const char* path);
