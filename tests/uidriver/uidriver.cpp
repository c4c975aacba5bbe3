// uidriver: reads and drives the windows of another program in the same Wine prefix (or on Windows),
// for the GUI tests. It runs beside the program under test, finds its top-level windows, prints
// their controls as tab-separated lines, presses buttons, types into edits and reports the program's
// exit code. Every wait has a timeout, so a test never hangs on a window that does not come.
//
// Usage: uidriver ACTION... (see Usage() below). Output goes to stdout, diagnostics to stderr.
// Exit code: 0 when every action succeeded, 1 when one failed (the rest are skipped), 2 on a usage
// error.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: uidriver ACTION...\n"
    "Processes\n"
    "  start CMDLINE            start a program (CreateProcessA); later waits only see its windows\n"
    "  start-suspended CMDLINE  the same, with its main thread suspended until `resume`\n"
    "  resume                   resume the started program\n"
    "  lock PATH                open PATH for reading without sharing and hold it (until `unlock`/exit)\n"
    "  unlock                   close every held lock\n"
    "  attach FILTER...         follow the process that owns a window matching the filters\n"
    "  waitexit                 wait for the followed process to end; prints `exit<TAB>CODE`\n"
    "  kill                     terminate the followed process (exit code 255)\n"
    "Windows (FILTER: class=NAME exe=NAME pid=N title=EXACT title~REGEX; a bare word matches a\n"
    "caption substring; filters are AND-ed; only visible top-level windows are seen)\n"
    "  wait FILTER...           wait for a matching window; it becomes the current window\n"
    "  waitgone                 wait until the current window is destroyed or hidden\n"
    "  absent FILTER...         fail if a matching window is there now\n"
    "  list                     print every visible top-level window: hwnd pid exe class caption\n"
    "  dump                     print the current window: `caption` line, then one line per\n"
    "                           descendant: id class enabled visible checked text\n"
    "  text ID                  print the text of control ID (searched in all descendants)\n"
    "  press ID                 click button ID (BM_CLICK); fails if it is missing, hidden or disabled\n"
    "  command ID               post WM_COMMAND(ID) to the current window (no checks)\n"
    "  answer ID                end a message box with IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7 ...\n"
    "  settext ID TEXT          WM_SETTEXT on control ID (an edit sends EN_CHANGE)\n"
    "  key KEY...               post key presses to the focused control of the current window;\n"
    "                           KEY: Return Escape Tab Space Back Delete Left Right Up Down Home End\n"
    "                           F1-F12, a letter or digit; prefix alt+ shift+ ctrl+ (e.g. alt+n)\n"
    "  shot PATH                save the current window (else the screen) as a 24-bit BMP\n"
    "Misc\n"
    "  timeout SECONDS          timeout of the following waits (default 10)\n"
    "  sleep MS                 pause\n"
    "  echo TEXT                print TEXT (marks a point in the output)\n";

// Prints one line to stdout at once, so the order of lines survives a kill.
void Out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Err(const std::string& line) {
    std::fprintf(stderr, "uidriver: %s\n", line.c_str());
    std::fflush(stderr);
}

// Keeps one output line per item: backslash, tab, CR and LF are written as \\ \t \r \n.
std::string Escape(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '\\':
            r += "\\\\";
            break;
        case '\t':
            r += "\\t";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\n':
            r += "\\n";
            break;
        default:
            r += c;
        }
    }
    return r;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), (int)a.size(),
                                                  b.data(), (int)b.size()) == CSTR_EQUAL;
}

bool ParseNumber(const std::string& s, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 0);
    return *end == 0;
}

std::string ClassOf(HWND w) {
    char buf[256] = "";
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

// The text through WM_GETTEXT, which (unlike GetWindowTextA across processes) also gives the contents
// of edits; a target that does not answer in time falls back to the caption the system keeps.
std::string TextOf(HWND w) {
    DWORD_PTR len = 0;
    if (SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len)) {
        std::vector<char> buf(len + 2, 0);
        DWORD_PTR got = 0;
        if (SendMessageTimeoutA(w, WM_GETTEXT, buf.size(), (LPARAM)buf.data(), SMTO_ABORTIFHUNG, 2000, &got))
            return std::string(buf.data());
    }
    char buf[1024] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

std::string ExeOfProcess(DWORD pid) {
    std::string name;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return name;
    PROCESSENTRY32 pe;
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe)) {
        if (pe.th32ProcessID == pid) {
            name = pe.szExeFile;
            break;
        }
    }
    CloseHandle(snap);
    size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

struct Filter {
    std::string title;     // exact caption
    std::string substring; // caption contains
    bool hasRegex = false;
    std::string regexText;
    std::regex regex;
    std::string className;
    std::string exe;
    DWORD pid = 0;

    std::string Describe() const {
        std::string d;
        if (!title.empty()) d += " title=" + title;
        if (!substring.empty()) d += " '" + substring + "'";
        if (hasRegex) d += " title~" + regexText;
        if (!className.empty()) d += " class=" + className;
        if (!exe.empty()) d += " exe=" + exe;
        if (pid) d += " pid=" + std::to_string(pid);
        return d.empty() ? " (any window)" : d;
    }
};

bool Matches(const Filter& f, HWND w) {
    if (!IsWindowVisible(w)) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId()) return false;
    if (f.pid && pid != f.pid) return false;
    if (!f.exe.empty() && !EqualNoCase(ExeOfProcess(pid), f.exe)) return false;
    if (!f.className.empty() && ClassOf(w) != f.className) return false;
    if (!f.title.empty() || !f.substring.empty() || f.hasRegex) {
        std::string caption = TextOf(w);
        if (!f.title.empty() && caption != f.title) return false;
        if (!f.substring.empty() && caption.find(f.substring) == std::string::npos) return false;
        if (f.hasRegex && !std::regex_search(caption, f.regex)) return false;
    }
    return true;
}

struct FindState {
    const Filter* filter;
    HWND found;
};

BOOL CALLBACK FindProc(HWND w, LPARAM lp) {
    auto* st = reinterpret_cast<FindState*>(lp);
    if (Matches(*st->filter, w)) {
        st->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(const Filter& f) {
    FindState st{&f, nullptr};
    EnumWindows(FindProc, (LPARAM)&st);
    return st.found;
}

BOOL CALLBACK CollectProc(HWND w, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    return TRUE;
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> all;
    EnumChildWindows(parent, CollectProc, (LPARAM)&all);
    return all;
}

// Control ID among all descendants (pages of a wizard are child dialogs); a visible one wins.
HWND FindControl(HWND parent, int id) {
    HWND hidden = nullptr;
    for (HWND c : Descendants(parent)) {
        if (GetDlgCtrlID(c) != id) continue;
        if (IsWindowVisible(c)) return c;
        if (!hidden) hidden = c;
    }
    return hidden;
}

std::string CheckStateOf(HWND w) {
    if (!EqualNoCase(ClassOf(w), "Button")) return "-";
    switch (GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        DWORD_PTR state = 0;
        SendMessageTimeoutA(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
        return std::to_string(state);
    }
    default:
        return "-";
    }
}

std::string DumpLine(const std::string& id, HWND w) {
    return id + "\t" + ClassOf(w) + "\t" + (IsWindowEnabled(w) ? "1" : "0") + "\t" +
           (IsWindowVisible(w) ? "1" : "0") + "\t" + CheckStateOf(w) + "\t" + Escape(TextOf(w));
}

// Virtual keys by name; a single letter or digit is its own key.
bool ParseKey(std::string name, UINT& vk, bool& alt, bool& shift, bool& ctrl) {
    alt = shift = ctrl = false;
    for (;;) {
        if (name.rfind("alt+", 0) == 0) {
            alt = true;
            name.erase(0, 4);
        } else if (name.rfind("shift+", 0) == 0) {
            shift = true;
            name.erase(0, 6);
        } else if (name.rfind("ctrl+", 0) == 0) {
            ctrl = true;
            name.erase(0, 5);
        } else {
            break;
        }
    }
    static const struct {
        const char* name;
        UINT vk;
    } kNames[] = {{"Return", VK_RETURN}, {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},
                  {"Space", VK_SPACE},   {"Back", VK_BACK},    {"Delete", VK_DELETE}, {"Left", VK_LEFT},
                  {"Right", VK_RIGHT},   {"Up", VK_UP},        {"Down", VK_DOWN},     {"Home", VK_HOME},
                  {"End", VK_END}};
    for (const auto& k : kNames) {
        if (EqualNoCase(name, k.name)) {
            vk = k.vk;
            return true;
        }
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        long n = 0;
        if (ParseNumber(name.substr(1), n) && n >= 1 && n <= 12) {
            vk = VK_F1 + (UINT)n - 1;
            return true;
        }
    }
    if (name.size() == 1 && std::isalnum((unsigned char)name[0])) {
        vk = (UINT)std::toupper((unsigned char)name[0]);
        return true;
    }
    return false;
}

class Driver {
  public:
    int Run(int argc, char** argv);

  private:
    bool Need(int n);
    bool ParseFilters(Filter& f);
    bool NeedWindow();
    bool WaitFor(const Filter& f);
    bool WaitGone();
    bool Follow(DWORD pid);
    bool Start(const std::string& cmdline, bool suspended);
    bool WaitExit();
    bool PostKey(const std::string& key);
    bool Shot(const std::string& path);
    void List(bool toStderr);

    DWORD TimeoutMs() const { return (DWORD)(timeoutSeconds_ * 1000); }

    int argc_ = 0;
    char** argv_ = nullptr;
    int pos_ = 0;
    double timeoutSeconds_ = 10;
    HWND window_ = nullptr;
    HANDLE process_ = nullptr; // the followed process
    HANDLE thread_ = nullptr;  // its main thread, when we started it
    DWORD pid_ = 0;
    std::vector<HANDLE> locks_;
};

bool Driver::Need(int n) {
    if (pos_ + n <= argc_) return true;
    Err(std::string("missing argument after '") + argv_[pos_ - 1] + "'");
    return false;
}

// Consumes filter words; the first word may be a bare caption substring.
bool Driver::ParseFilters(Filter& f) {
    bool any = false;
    while (pos_ < argc_) {
        std::string w = argv_[pos_];
        if (w.rfind("class=", 0) == 0) {
            f.className = w.substr(6);
        } else if (w.rfind("exe=", 0) == 0) {
            f.exe = w.substr(4);
        } else if (w.rfind("pid=", 0) == 0) {
            long v = 0;
            if (!ParseNumber(w.substr(4), v)) {
                Err("bad pid in '" + w + "'");
                return false;
            }
            f.pid = (DWORD)v;
        } else if (w.rfind("title=", 0) == 0) {
            f.title = w.substr(6);
        } else if (w.rfind("title~", 0) == 0) {
            f.regexText = w.substr(6);
            try {
                f.regex = std::regex(f.regexText);
            } catch (const std::regex_error&) {
                Err("bad regular expression '" + f.regexText + "'");
                return false;
            }
            f.hasRegex = true;
        } else if (!any) {
            f.substring = w;
        } else {
            break;
        }
        any = true;
        ++pos_;
    }
    if (!any) {
        Err("a window filter is needed");
        return false;
    }
    if (!f.pid && pid_) f.pid = pid_;
    return true;
}

bool Driver::NeedWindow() {
    if (window_ && IsWindow(window_)) return true;
    Err("no current window (use wait first)");
    return false;
}

void Driver::List(bool toStderr) {
    std::vector<HWND> tops;
    EnumWindows(CollectProc, (LPARAM)&tops);
    for (HWND w : tops) {
        if (!IsWindowVisible(w)) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char handle[32];
        std::snprintf(handle, sizeof handle, "%p", (void*)w);
        std::string line = std::string(handle) + "\t" + std::to_string(pid) + "\t" + ExeOfProcess(pid) +
                           "\t" + ClassOf(w) + "\t" + Escape(TextOf(w));
        if (toStderr)
            Err("  " + line);
        else
            Out(line);
    }
}

bool Driver::Follow(DWORD pid) {
    if (pid_ == pid && process_) return true;
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (!h) {
        Err("cannot open process " + std::to_string(pid));
        return false;
    }
    if (process_) CloseHandle(process_);
    process_ = h;
    pid_ = pid;
    return true;
}

bool Driver::WaitFor(const Filter& f) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND w = FindTopLevel(f);
        if (w) {
            window_ = w;
            // Keep a handle on the owner, so its exit code can still be read after it ends.
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (!pid_) Follow(pid);
            return true;
        }
        if (process_ && f.pid == pid_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            Err("process ended (exit code " + std::to_string(code) + ") while waiting for" + f.Describe());
            return false;
        }
        if (GetTickCount() - start >= TimeoutMs()) {
            Err("timeout waiting for" + f.Describe() + "; visible windows:");
            List(true);
            return false;
        }
        Sleep(50);
    }
}

bool Driver::WaitGone() {
    if (!window_) return NeedWindow();
    DWORD start = GetTickCount();
    while (IsWindow(window_) && IsWindowVisible(window_)) {
        if (GetTickCount() - start >= TimeoutMs()) {
            Err("timeout waiting for the window '" + Escape(TextOf(window_)) + "' to go");
            return false;
        }
        Sleep(50);
    }
    window_ = nullptr;
    return true;
}

bool Driver::Start(const std::string& cmdline, bool suspended) {
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::vector<char> line(cmdline.begin(), cmdline.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, suspended ? CREATE_SUSPENDED : 0,
                        nullptr, nullptr, &si, &pi)) {
        Err("cannot start '" + cmdline + "': error " + std::to_string(GetLastError()));
        return false;
    }
    if (process_) CloseHandle(process_);
    if (thread_) CloseHandle(thread_);
    process_ = pi.hProcess;
    thread_ = pi.hThread;
    pid_ = pi.dwProcessId;
    Out("pid\t" + std::to_string(pid_));
    return true;
}

bool Driver::WaitExit() {
    if (!process_) {
        Err("no process to wait for (use start, attach or wait first)");
        return false;
    }
    if (WaitForSingleObject(process_, TimeoutMs()) != WAIT_OBJECT_0) {
        Err("timeout waiting for process " + std::to_string(pid_) + " to end; visible windows:");
        List(true);
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    Out("exit\t" + std::to_string(code));
    return true;
}

bool Driver::PostKey(const std::string& key) {
    UINT vk = 0;
    bool alt, shift, ctrl;
    if (!ParseKey(key, vk, alt, shift, ctrl)) {
        Err("unknown key '" + key + "'");
        return false;
    }
    DWORD tid = GetWindowThreadProcessId(window_, nullptr);
    GUITHREADINFO gti;
    std::memset(&gti, 0, sizeof gti);
    gti.cbSize = sizeof gti;
    HWND target = window_;
    if (GetGUIThreadInfo(tid, &gti) && gti.hwndFocus) target = gti.hwndFocus;
    UINT scan = MapVirtualKeyA(vk, 0);
    LPARAM down = 1 | (scan << 16), up = down | (1u << 30) | (1u << 31);
    if (alt) {
        down |= 1 << 29;
        up |= 1 << 29;
    }
    // The target's own message loop translates the keys (TranslateMessage, IsDialogMessage), so the
    // modifier state has to be in its keyboard state too: attach to its input for the duration.
    bool attached = AttachThreadInput(GetCurrentThreadId(), tid, TRUE) != 0;
    BYTE state[256];
    GetKeyboardState(state);
    BYTE saved[256];
    std::memcpy(saved, state, sizeof state);
    if (shift) state[VK_SHIFT] = 0x80;
    if (ctrl) state[VK_CONTROL] = 0x80;
    if (alt) state[VK_MENU] = 0x80;
    SetKeyboardState(state);
    UINT downMsg = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, upMsg = alt ? WM_SYSKEYUP : WM_KEYUP;
    PostMessageA(target, downMsg, vk, down);
    PostMessageA(target, upMsg, vk, up);
    Sleep(100); // let the target translate them before the modifiers go up again
    SetKeyboardState(saved);
    if (attached) AttachThreadInput(GetCurrentThreadId(), tid, FALSE);
    return true;
}

bool Driver::Shot(const std::string& path) {
    RECT r;
    if (window_ && IsWindow(window_)) {
        GetWindowRect(window_, &r);
    } else {
        r.left = r.top = 0;
        r.right = GetSystemMetrics(SM_CXSCREEN);
        r.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) {
        Err("nothing to capture");
        return false;
    }
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    BITMAPINFOHEADER bi;
    std::memset(&bi, 0, sizeof bi);
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h; // bottom-up, as a BMP file stores it
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    DWORD stride = ((DWORD)w * 3 + 3) & ~3u;
    std::vector<BYTE> bits(stride * (DWORD)h);
    int rows = GetDIBits(mem, bmp, 0, (UINT)h, bits.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    if (rows != h) {
        Err("cannot read the screen");
        return false;
    }
    BITMAPFILEHEADER bf;
    std::memset(&bf, 0, sizeof bf);
    bf.bfType = 0x4D42; // "BM"
    bf.bfOffBits = sizeof bf + sizeof bi;
    bf.bfSize = bf.bfOffBits + (DWORD)bits.size();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Err("cannot write '" + path + "'");
        return false;
    }
    bool ok = std::fwrite(&bf, sizeof bf, 1, f) == 1 && std::fwrite(&bi, sizeof bi, 1, f) == 1 &&
              std::fwrite(bits.data(), 1, bits.size(), f) == bits.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) Err("cannot write '" + path + "'");
    return ok;
}

int Driver::Run(int argc, char** argv) {
    argc_ = argc;
    argv_ = argv;
    pos_ = 1;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    while (pos_ < argc_) {
        std::string action = argv_[pos_++];
        bool ok = true;
        if (action == "-h" || action == "--help" || action == "help") {
            std::fputs(kUsage, stdout);
        } else if (action == "timeout") {
            if (!Need(1)) return 2;
            timeoutSeconds_ = std::atof(argv_[pos_++]);
        } else if (action == "sleep") {
            if (!Need(1)) return 2;
            Sleep((DWORD)std::atol(argv_[pos_++]));
        } else if (action == "echo") {
            if (!Need(1)) return 2;
            Out(argv_[pos_++]);
        } else if (action == "start" || action == "start-suspended") {
            if (!Need(1)) return 2;
            ok = Start(argv_[pos_++], action == "start-suspended");
        } else if (action == "resume") {
            ok = thread_ && ResumeThread(thread_) != (DWORD)-1;
            if (!ok) Err("nothing to resume (use start-suspended first)");
        } else if (action == "lock") {
            if (!Need(1)) return 2;
            std::string path = argv_[pos_++];
            HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ok = h != INVALID_HANDLE_VALUE;
            if (ok)
                locks_.push_back(h);
            else
                Err("cannot lock '" + path + "': error " + std::to_string(GetLastError()));
        } else if (action == "unlock") {
            for (HANDLE h : locks_)
                CloseHandle(h);
            locks_.clear();
        } else if (action == "attach" || action == "wait" || action == "absent") {
            Filter f;
            if (!ParseFilters(f)) return 2;
            if (action == "absent") {
                HWND w = FindTopLevel(f);
                ok = !w;
                if (!ok) Err("unexpected window" + f.Describe() + ": '" + Escape(TextOf(w)) + "'");
            } else if (action == "wait") {
                ok = WaitFor(f);
            } else {
                ok = WaitFor(f);
                if (ok) {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(window_, &pid);
                    ok = Follow(pid);
                }
            }
        } else if (action == "waitgone") {
            ok = WaitGone();
        } else if (action == "waitexit") {
            ok = WaitExit();
        } else if (action == "kill") {
            ok = process_ && TerminateProcess(process_, 255);
            if (!ok) Err("no process to kill");
        } else if (action == "list") {
            List(false);
        } else if (action == "dump") {
            ok = NeedWindow();
            if (ok) {
                Out(DumpLine("caption", window_));
                for (HWND c : Descendants(window_))
                    Out(DumpLine(std::to_string(GetDlgCtrlID(c)), c));
            }
        } else if (action == "text" || action == "press" || action == "settext") {
            if (!Need(action == "settext" ? 2 : 1)) return 2;
            long id = 0;
            if (!ParseNumber(argv_[pos_++], id)) {
                Err("bad control id '" + std::string(argv_[pos_ - 1]) + "'");
                return 2;
            }
            ok = NeedWindow();
            HWND c = ok ? FindControl(window_, (int)id) : nullptr;
            if (ok && !c) {
                Err("no control " + std::to_string(id) + " in '" + Escape(TextOf(window_)) + "'");
                ok = false;
            }
            if (ok && action == "text") {
                Out(Escape(TextOf(c)));
            } else if (ok && action == "press") {
                if (!IsWindowVisible(c) || !IsWindowEnabled(c)) {
                    Err("control " + std::to_string(id) + " is " +
                        (IsWindowVisible(c) ? "disabled" : "hidden"));
                    ok = false;
                } else {
                    ok = PostMessageA(c, BM_CLICK, 0, 0) != 0;
                }
            } else if (ok) {
                std::string text = argv_[pos_];
                DWORD_PTR r = 0;
                ok = SendMessageTimeoutA(c, WM_SETTEXT, 0, (LPARAM)text.c_str(), SMTO_ABORTIFHUNG, 5000,
                                         &r) != 0;
                if (!ok) Err("WM_SETTEXT on control " + std::to_string(id) + " failed");
            }
            if (action == "settext") ++pos_;
        } else if (action == "command" || action == "answer") {
            if (!Need(1)) return 2;
            long id = 0;
            if (!ParseNumber(argv_[pos_++], id)) {
                Err("bad id '" + std::string(argv_[pos_ - 1]) + "'");
                return 2;
            }
            ok = NeedWindow() && PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        } else if (action == "key") {
            if (!Need(1)) return 2;
            ok = NeedWindow();
            while (ok && pos_ < argc_) {
                std::string k = argv_[pos_];
                UINT vk;
                bool a, s, c;
                if (!ParseKey(k, vk, a, s, c)) break;
                ++pos_;
                ok = PostKey(k);
            }
        } else if (action == "shot") {
            if (!Need(1)) return 2;
            ok = Shot(argv_[pos_++]);
        } else {
            Err("unknown action '" + action + "'");
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (!ok) {
            Err("failed: " + action);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY); // lines end in LF, as the shell scripts reading them expect
    Driver driver;
    return driver.Run(argc, argv);
}
