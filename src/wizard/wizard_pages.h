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
struct PageNotice;
// The answer of a page whose way on is Next to the frame's activation and cancel notices: on
// activation the frame offers Next (and Back with `back`) and the page then gets WM_COMMAND `command`,
// both posted; a cancel query cancels the run. True for these two, for the page to return; false for
// any other notice.
bool AnswerNextPageNotice(HWND page, const PageNotice* notice, bool back, WPARAM command);
// The welcome page's default text: a bold heading and a body, [Dialog1000] 100 and 101 with the
// package title, in rich-edit control `box`.
void ComposeDefaultWelcome(HWND box);
// Both destination pages, the plain folder page and the temporary-or-folder choice.
INT_PTR CALLBACK DestinationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
