// The fixtures' log: each call appends one line to the file named by the environment variable
// ZVFIX_LOG (nothing without it), so that a test can compare the whole sequence of calls.
#pragma once

// Appends `a` and `b` (b may be null) and a line feed.
void LogLine(const char* a, const char* b);
// Reads environment variable `name` into `buffer`; false when it is not set.
bool ReadEnvironment(const char* name, char* buffer, unsigned size);
