// The page routines of the wizard: one file per page. The welcome, licence and password pages are
// stand-ins until their own routines arrive: they word themselves from the language file and only
// move on with Back and Next.
#pragma once
#include <windows.h>

// WM_USER + 10: the progress page's start message, posted to itself.
inline constexpr UINT kProgressStartMessage = WM_USER + 10;

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Both destination pages, the plain folder page and the temporary-or-folder choice.
INT_PTR CALLBACK DestinationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StandInPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
