// The password page's test of what the user typed.
#pragma once
#include <windows.h>

// Reads the page's edit control (at most 127 characters) into RunState's PasswordText and returns
// whether its digest equals the header's PasswordDigest; false, text unchanged, without the control.
bool PasswordMatches(HWND passwordPage);
