// The page routines of the wizard: one file per page. The destination pages are stand-ins until their
// own routine arrives: they word themselves from the language file and only move on with Back and Next.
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
INT_PTR CALLBACK StandInPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
