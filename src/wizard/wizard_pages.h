// The page routines of the wizard: one file per page.
#pragma once
#include <windows.h>

// WM_USER + 10: the progress page's start message, posted to itself.
inline constexpr UINT kProgressStartMessage = WM_USER + 10;

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LicencePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PasswordPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The welcome page's default text: a bold heading and a body, [Dialog1000] 100 and 101 with the
// package title, in rich-edit control `box`.
void ComposeDefaultWelcome(HWND box);
// Both destination pages, the plain folder page and the temporary-or-folder choice.
INT_PTR CALLBACK DestinationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
