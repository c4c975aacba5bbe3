// The page host: the window procedure of every page of the wizard frame.
#pragma once
#include <windows.h>

// The frame's share of a page's messages (caption, brand text and header separator on activation,
// the white background of side-image pages, the slot's window), then the page routine.
INT_PTR CALLBACK PageHostProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
