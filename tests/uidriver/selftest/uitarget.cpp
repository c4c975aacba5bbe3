// uitarget: a stand-in for the stub in the harness self-test. It shows the kinds of windows the stub
// shows (error boxes, a system error box captioned with its own path, a dialog with edits, check
// boxes and radio buttons) so that the driver and the Wine harness can be checked on their own.
//
// Its arguments are steps, run in order:
//   box CAPTION TEXT   a message box with an error icon and OK; remembers the answer
//   ask CAPTION TEXT   a Yes/No box; remembers the answer
//   openself           open its own file as the stub does; on failure show the system's error text
//                      captioned with the path, then "Cannot open myself." and exit with 3
//   dialog             the dialog of uitarget.rc; OK shows a box "Dialog Result" with
//                      "<name>|<keep>|<colour>", and the answer becomes the dialog's button id
//   exit N             exit with N at once
// Without an exit step the exit code is the last answer (0 when nothing was asked).
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        CheckDlgButton(dlg, 102, BST_CHECKED);
        CheckRadioButton(dlg, 103, 104, 103);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            char name[256] = "";
            GetDlgItemTextA(dlg, 101, name, sizeof name);
            std::string result = std::string(name) + "|" + (IsDlgButtonChecked(dlg, 102) ? "keep" : "drop") +
                                 "|" + (IsDlgButtonChecked(dlg, 104) ? "blue" : "red");
            MessageBoxA(dlg, result.c_str(), "Dialog Result", MB_OK);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int OpenSelf() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 0;
    }
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                   text, sizeof text, nullptr);
    MessageBoxA(nullptr, text, path, MB_OK);
    MessageBoxA(GetDesktopWindow(), "Cannot open myself.", "Target Error", MB_OK | MB_ICONERROR);
    return 3;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int answer = 0;
    for (int i = 1; i < __argc; ++i) {
        std::string step = __argv[i];
        if ((step == "box" || step == "ask") && i + 2 < __argc) {
            UINT style = step == "box" ? MB_OK | MB_ICONERROR : MB_YESNO;
            answer = MessageBoxA(GetDesktopWindow(), __argv[i + 2], __argv[i + 1], style);
            i += 2;
        } else if (step == "openself") {
            if (int status = OpenSelf()) return status;
        } else if (step == "dialog") {
            answer = (int)DialogBoxParamA(instance, MAKEINTRESOURCEA(100), nullptr, DialogProc, 0);
        } else if (step == "exit" && i + 1 < __argc) {
            return std::atoi(__argv[i + 1]);
        } else {
            MessageBoxA(nullptr, step.c_str(), "uitarget: unknown step", MB_OK);
            return 99;
        }
    }
    return answer;
}
