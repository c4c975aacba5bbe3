// Running the package's command after a successful extraction, and the small routines the long
// operations share: draining the message queue, testing a path, trailing backslashes.
#pragma once
#include <cstdint>

// 0 when the command was started (and, for a program, has ended); 12 when it failed to start.
std::int32_t RunCommand();

// Dispatches every waiting message of the thread; while the queue is empty and `seconds` is above
// zero, sleeps a second and drains again. DrainMessages(0) is a single pass.
void DrainMessages(unsigned seconds);
// True when a file or folder of that name exists.
bool PathExists(const char* path);
// Appends a backslash unless the text already ends in one that is a character of its own (not the
// second byte of a double-byte character). `size` is the buffer's size.
void AppendBackslash(char* path, unsigned size);
// Removes one final backslash, if there is one.
void RemoveTrailingBackslash(char* path);
