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
//   frame              a wizard-like frame (dialog 200) with two child pages (201, 202, their
//                      GWL_ID set to those numbers). Next shows page 202, where a timer moves the
//                      bar 1201 by 10 every 100 ms and writes "file N.txt" into 1202; at 100 the
//                      status becomes "done", Next is hidden, Finish shown, made the default button
//                      and focused. The answer is 12325 (Finish) or 2 (Cancel)
//   exit N             exit with N at once
// Without an exit step the exit code is the last answer (0 when nothing was asked).
#include <windows.h>

#include <commctrl.h>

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

constexpr int kBack = 12323, kNext = 12324, kFinish = 12325;
constexpr int kBlock = 1003, kBar = 1201, kStatus = 1202;

struct Frame {
    HWND pages[2];
    int pos;
};
Frame frame;

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

// The area below the header strip, in dialog units, where the pages sit.
RECT PageArea(HWND dlg) {
    RECT r = {7, 36, 233, 124};
    MapDialogRect(dlg, &r);
    return r;
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void StepBar(HWND dlg) {
    HWND page = frame.pages[1];
    frame.pos += 10;
    SendDlgItemMessageA(page, kBar, PBM_SETPOS, (WPARAM)frame.pos, 0);
    if (frame.pos < 100) {
        std::string status = "file " + std::to_string(frame.pos / 10) + ".txt";
        SetDlgItemTextA(page, kStatus, status.c_str());
        return;
    }
    KillTimer(dlg, 1);
    SetDlgItemTextA(page, kStatus, "done");
    ShowWindow(GetDlgItem(dlg, kNext), SW_HIDE);
    ShowWindow(GetDlgItem(dlg, kFinish), SW_SHOW);
    SendMessageA(dlg, DM_SETDEFID, kFinish, 0);
    PostMessageA(dlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dlg, kFinish), TRUE);
}

INT_PTR CALLBACK FrameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        RECT area = PageArea(dlg);
        HINSTANCE instance = GetModuleHandleA(nullptr);
        for (int i = 0; i < 2; ++i) {
            HWND page = CreateDialogParamA(instance, MAKEINTRESOURCEA(201 + i), dlg, PageProc, 0);
            SetWindowLongPtrA(page, GWLP_ID, 201 + i);
            SetWindowPos(page, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            frame.pages[i] = page;
        }
        frame.pos = 0;
        ShowWindow(frame.pages[0], SW_SHOW);
        SetFocus(GetDlgItem(frame.pages[0], 1101));
        return FALSE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dlg, &ps);
        RECT strip;
        GetClientRect(dlg, &strip);
        strip.bottom = PageArea(dlg).top;
        FillColour(dc, strip, RGB(255, 255, 255));
        FillColour(dc, RECT{4, 4, 20, 20}, RGB(255, 0, 0));
        EndPaint(dlg, &ps);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (di->CtlID != kBlock) return FALSE;
        FillColour(di->hDC, di->rcItem, RGB(0, 0, 255));
        return TRUE;
    }
    case WM_TIMER:
        StepBar(dlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kNext:
            ShowWindow(frame.pages[0], SW_HIDE);
            ShowWindow(frame.pages[1], SW_SHOW);
            EnableWindow(GetDlgItem(dlg, kNext), FALSE);
            EnableWindow(GetDlgItem(dlg, kBack), FALSE);
            SetTimer(dlg, 1, 100, nullptr);
            return TRUE;
        case kFinish:
        case IDCANCEL:
            KillTimer(dlg, 1);
            EndDialog(dlg, LOWORD(wp));
            return TRUE;
        default:
            return FALSE;
        }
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
    InitCommonControls();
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
        } else if (step == "frame") {
            answer = (int)DialogBoxParamA(instance, MAKEINTRESOURCEA(200), nullptr, FrameProc, 0);
        } else if (step == "exit" && i + 1 < __argc) {
            return std::atoi(__argv[i + 1]);
        } else {
            MessageBoxA(nullptr, step.c_str(), "uitarget: unknown step", MB_OK);
            return 99;
        }
    }
    return answer;
}
