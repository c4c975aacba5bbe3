// controls: reading the windows of another program: texts, classes, states, the focus, the default
// button, pages and progress bars. Messages to the program go through SendMessageTimeoutA, so a
// program that does not answer makes a read fail instead of hanging the driver.
#pragma once

#include <windows.h>

#include <richedit.h>

#include <initializer_list>
#include <string>
#include <vector>

// Keeps one output line per item: backslash, tab, CR and LF are written as \\ \t \r \n.
std::string Escape(const std::string& s);

bool EqualNoCase(const std::string& a, const std::string& b);

std::string ClassOf(HWND w);

// A message to the program under test that gives up when the program does not answer in time.
bool Ask(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR& answer);

// The text through WM_GETTEXT, which (unlike GetWindowTextA across processes) also gives the contents
// of edits; a target that does not answer in time falls back to the caption the system keeps.
std::string TextOf(HWND w);

// A window handle as the driver prints it.
std::string HandleText(HWND w);

// The file name of a process's executable, without its folder.
std::string ExeOfProcess(DWORD pid);

std::vector<HWND> TopLevelWindows();
std::vector<HWND> Descendants(HWND parent);

// Control ID among all descendants (pages of a wizard are child dialogs); a visible one wins.
HWND FindControl(HWND parent, int id);

bool IsButtonOfType(HWND w, std::initializer_list<LONG> types);

// The check state of a check box or radio button (BM_GETCHECK), -1 for other controls.
long CheckOf(HWND w);

// `id class enabled visible checked text`, checked - for controls without a check state.
std::string DumpLine(const std::string& id, HWND w);

// The DumpLine of a control under its own id, after the word `state`.
std::string StateLine(HWND c);

bool IsProgressBar(HWND w);

// A progress bar's position and range; false for other controls or when the bar does not answer.
bool ProgressOf(HWND w, long& pos, long& low, long& high);

// The window with the keyboard focus in the thread of `top` (each thread keeps its own focus).
HWND FocusOf(HWND top);

// `w` is `top` or one of its descendants.
bool IsInside(HWND top, HWND w);

// The character format of the character at `pos` of rich-edit control `w` (EM_GETCHARFORMAT on a
// record placed in the program's memory). Selects that character in the control.
bool CharFormatOf(HWND w, long pos, CHARFORMATA& format);

// The dialog's default button id (DM_GETDEFID), -1 for none.
long DefaultIdOf(HWND dialog);

// The ids of the visible buttons drawn as the default one (BS_DEFPUSHBUTTON), comma-separated, or -.
std::string DrawnDefaults(HWND dialog);

// Child dialogs directly inside `top`: the pages of a wizard frame.
std::vector<HWND> PagesOf(HWND top);

// `page hwnd gwlid visible ids text`, ids the page's own controls in window order.
std::string PageLine(HWND page);
