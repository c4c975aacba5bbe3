// uidriver: reads and drives the windows of another program in the same Wine prefix (or on Windows),
// for the GUI tests. It runs beside the program under test, finds its top-level windows, prints
// their controls, the focus, the default button, the pages and screen pixels as tab-separated
// lines, waits for conditions, presses buttons, clicks, types into edits and reports the program's
// exit code. Every wait has a timeout, so a test never hangs on a window that does not come.
//
// Usage: uidriver ACTION... (see kUsage below). Output goes to stdout, diagnostics to stderr.
// Exit code: 0 when every action succeeded, 1 when one failed (the rest are skipped), 2 on a usage
// error.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "controls.h"
#include "pixels.h"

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
    "Windows (FILTER: class=NAME exe=NAME pid=N title=EXACT title~REGEX has=ID; a bare word matches\n"
    "a caption substring; has=ID needs a visible control ID in the window; filters are AND-ed; only\n"
    "visible top-level windows are seen)\n"
    "  wait FILTER...           wait for a matching window; it becomes the current window\n"
    "  waitgone                 wait until the current window is destroyed or hidden\n"
    "  waitabsent FILTER...     wait until no window matches\n"
    "  absent FILTER...         fail if a matching window is there now\n"
    "  list                     print every visible top-level window: hwnd pid exe class caption\n"
    "Reading the current window (ID: a control id, looked up in all descendants, a visible one first;\n"
    "a control or window that is missing makes the action fail)\n"
    "  dump                     print the current window: `caption` line, then one line per\n"
    "                           descendant: id class enabled visible checked text\n"
    "  text ID                  print the text of control ID\n"
    "  state ID                 print `state ID class enabled visible checked text` of control ID\n"
    "  progress ID              print `progress ID pos min max` of progress bar ID\n"
    "  send ID MSG WP LP        send message MSG with the numbers WP and LP to control ID and print\n"
    "                           `send ID MSG ANSWER` (no pointers cross over)\n"
    "  charformat ID POS        print `charformat ID POS bold|regular HEIGHT FACE` of the character\n"
    "                           at POS of rich-edit control ID (height in twips; selects it)\n"
    "  default                  print `default DEFID DRAWN`: the dialog's default button (DM_GETDEFID)\n"
    "                           and the visible buttons drawn as default (BS_DEFPUSHBUTTON), ids\n"
    "                           comma-separated, - for none; fails when the dialog has no default\n"
    "  focus                    print `focus ID class text` of the window with the keyboard focus;\n"
    "                           fails when the focus is outside the current window\n"
    "  page                     print the shown child dialog (a wizard's page): `page hwnd gwlid 1 ids\n"
    "                           text`, ids the comma-separated ids of its controls in window order.\n"
    "                           The template number is not kept in a window: tell pages by their ids;\n"
    "                           gwlid is 0 unless the program set one. Fails when no page is shown\n"
    "  pages                    the same for every child dialog, shown (1) or hidden (0)\n"
    "  rect WHAT                print `rect WHAT x y w h`: WHAT window or client in screen\n"
    "                           coordinates, or a control ID relative to the client area\n"
    "Waiting on a control\n"
    "  until ID COND            wait until COND holds for control ID, then print its `state` line;\n"
    "                           COND: enabled disabled visible hidden focused default text=EXACT\n"
    "                           text~REGEX checked=N pos=N pos>=N pos<=N (a progress bar)\n"
    "Pixels (POINT: [ORIGIN] X Y; REGION: [ORIGIN] [X Y W H]; ORIGIN: client (the default), window,\n"
    "screen or id=ID (a control's top-left); a REGION of an ORIGIN alone is that whole area, no REGION\n"
    "the whole current window; colours are rrggbb; pixels are read from the screen as shown)\n"
    "  pixel POINT              print `pixel X Y rrggbb`\n"
    "  waitpixel POINT RRGGBB   wait until that pixel has the colour; prints its `pixel` line\n"
    "  colours [REGION]         print `colours W H N`, then N lines `colour rrggbb count`, the most\n"
    "                           frequent first\n"
    "  shot PATH [REGION]       save it as a 24-bit BMP (without a window: the screen)\n"
    "  settle [MS]              wait until the current window looked the same for MS ms (300)\n"
    "Acting\n"
    "  press ID                 click button ID (BM_CLICK); fails if it is missing, hidden or disabled\n"
    "  command ID               post WM_COMMAND(ID) to the current window (no checks)\n"
    "  answer ID                end a message box with IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7 ...\n"
    "  settext ID TEXT          WM_SETTEXT on control ID (an edit sends EN_CHANGE)\n"
    "  type ID TEXT             send TEXT to control ID one WM_CHAR at a time, as typed; each\n"
    "                           character is handled before the next is sent\n"
    "  paste ID TEXT            put TEXT on the clipboard and send WM_PASTE to control ID\n"
    "  key KEY...               post key presses to the focused control of the current window;\n"
    "                           KEY: Return Escape Tab Space Back Delete Left Right Up Down Home End\n"
    "                           F1-F12, a letter or digit; prefix alt+ shift+ ctrl+ (e.g. alt+n)\n"
    "  click ORIGIN | POINT     move the mouse there (an ORIGIN alone: its centre) and click the left\n"
    "                           button as real input; prints `click X Y ID class` (screen point, hit)\n"
    "Misc\n"
    "  timeout SECONDS          timeout of the following waits (default 10)\n"
    "  sleep MS                 pause\n"
    "  echo TEXT                print TEXT (marks a point in the output)\n";

// How often waits look again.
constexpr DWORD kPollMs = 50;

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

// Control ids and pids: decimal, or 0x hex.
bool ParseNumber(const std::string& s, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 0);
    return *end == 0;
}

// Coordinates and sizes: decimal only, so that "010" is ten.
bool ParseDecimal(const std::string& s, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == 0;
}

// `pixel X Y rrggbb`, X Y as the test gave them.
std::string PixelLine(POINT given, uint32_t rgb) {
    return "pixel\t" + std::to_string(given.x) + "\t" + std::to_string(given.y) + "\t" + ColourText(rgb);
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

struct Filter {
    std::string title;     // exact caption
    std::string substring; // caption contains
    bool hasRegex = false;
    std::string regexText;
    std::regex regex;
    std::string className;
    std::string exe;
    DWORD pid = 0;
    bool hasControl = false;
    int controlId = 0; // a visible control the window must hold

    std::string Describe() const {
        std::string d;
        if (!title.empty()) d += " title=" + title;
        if (!substring.empty()) d += " '" + substring + "'";
        if (hasRegex) d += " title~" + regexText;
        if (!className.empty()) d += " class=" + className;
        if (!exe.empty()) d += " exe=" + exe;
        if (pid) d += " pid=" + std::to_string(pid);
        if (hasControl) d += " has=" + std::to_string(controlId);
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
    if (f.hasControl) {
        HWND c = FindControl(w, f.controlId);
        if (!c || !IsWindowVisible(c)) return false;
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

// A condition of `until`, on one control.
struct Condition {
    enum Kind { Enabled, Visible, Focused, Default, TextIs, TextMatches, Checked, Pos };
    Kind kind = Enabled;
    bool negate = false; // disabled, hidden
    std::string text;
    std::regex regex;
    char op = '='; // for Pos: '=', '>' (>=) or '<' (<=)
    long value = 0;
};

bool ParseCondition(const std::string& w, Condition& c) {
    static const struct {
        const char* word;
        Condition::Kind kind;
        bool negate;
    } kPlain[] = {{"enabled", Condition::Enabled, false}, {"disabled", Condition::Enabled, true},
                  {"visible", Condition::Visible, false}, {"hidden", Condition::Visible, true},
                  {"focused", Condition::Focused, false}, {"default", Condition::Default, false}};
    for (const auto& p : kPlain) {
        if (w == p.word) {
            c.kind = p.kind;
            c.negate = p.negate;
            return true;
        }
    }
    if (w.rfind("text=", 0) == 0) {
        c.kind = Condition::TextIs;
        c.text = w.substr(5);
        return true;
    }
    if (w.rfind("text~", 0) == 0) {
        c.kind = Condition::TextMatches;
        try {
            c.regex = std::regex(w.substr(5));
        } catch (const std::regex_error&) {
            return false;
        }
        return true;
    }
    if (w.rfind("checked=", 0) == 0) {
        c.kind = Condition::Checked;
        return ParseDecimal(w.substr(8), c.value);
    }
    if (w.rfind("pos", 0) == 0) {
        c.kind = Condition::Pos;
        std::string rest = w.substr(3);
        if (rest.rfind(">=", 0) == 0 || rest.rfind("<=", 0) == 0) {
            c.op = rest[0];
            rest.erase(0, 2);
        } else if (rest.rfind("=", 0) == 0) {
            rest.erase(0, 1);
        } else {
            return false;
        }
        return ParseDecimal(rest, c.value);
    }
    return false;
}

// Where coordinates count from: the current window's client area, its frame, the screen or a control.
struct Origin {
    enum Kind { Client, Window, Screen, Control };
    Kind kind = Client;
    long id = 0;
};

bool ParseOrigin(const std::string& w, Origin& o) {
    if (w == "client") {
        o.kind = Origin::Client;
    } else if (w == "window") {
        o.kind = Origin::Window;
    } else if (w == "screen") {
        o.kind = Origin::Screen;
    } else if (w.rfind("id=", 0) == 0) {
        o.kind = Origin::Control;
        return ParseNumber(w.substr(3), o.id);
    } else {
        return false;
    }
    return true;
}

enum class Status { Ok, Failed, Usage };

class Driver {
  public:
    int Run(int argc, char** argv);

  private:
    using Handler = Status (Driver::*)();

    // Arguments
    bool More() const { return pos_ < argc_; }
    std::string Peek() const { return More() ? argv_[pos_] : std::string(); }
    bool Take(std::string& s);
    bool TakeId(long& id);
    Status TakeControl(long& id, HWND& c);
    Status TakeControlAndText(long& id, HWND& c, std::string& text);
    bool TakeFilters(Filter& f);
    bool TakeDecimals(long* v, int n);
    Status TakeOrigin(Origin& o, bool& given);
    Status TakePoint(POINT& p, POINT& given, bool centreAllowed);
    Status TakeRegion(RECT& r);
    Status TakeImage(Image& image);

    // Shared steps
    bool NeedWindow();
    HWND Control(long id);
    bool SendToControl(HWND c, long id, UINT message, WPARAM wParam, LPARAM lParam, const char* name);
    bool AreaOf(const Origin& o, RECT& r);
    bool Poll(const std::function<int()>& check, const std::string& what);
    bool WaitFor(const Filter& f);
    bool Follow(DWORD pid);
    bool PostKey(const std::string& key);
    bool ReadPixel(POINT p, uint32_t& rgb);
    void List(bool toStderr);
    DWORD TimeoutMs() const { return (DWORD)(timeoutSeconds_ * 1000); }

    // Actions, one per command word
    Status Help();
    Status SetTimeout();
    Status Pause();
    Status Echo();
    Status Start();
    Status StartSuspended();
    Status Resume();
    Status Lock();
    Status Unlock();
    Status Attach();
    Status WaitWindow();
    Status WaitGone();
    Status WaitAbsent();
    Status Absent();
    Status WaitExit();
    Status Kill();
    Status ListWindows();
    Status Dump();
    Status Text();
    Status State();
    Status Progress();
    Status CharFormat();
    Status Send();
    Status Default();
    Status Focus();
    Status Page();
    Status Pages();
    Status Rect();
    Status Until();
    Status Pixel();
    Status WaitPixel();
    Status Colours();
    Status Shot();
    Status Settle();
    Status Press();
    Status Command();
    Status SetText();
    Status Type();
    Status Paste();
    Status Key();
    Status Click();

    Status StartProgram(bool suspended);

    int argc_ = 0;
    char** argv_ = nullptr;
    int pos_ = 0;
    std::string action_;
    double timeoutSeconds_ = 10;
    HWND window_ = nullptr;
    HANDLE process_ = nullptr; // the followed process
    HANDLE thread_ = nullptr;  // its main thread, when we started it
    DWORD pid_ = 0;
    std::vector<HANDLE> locks_;
};

bool Driver::Take(std::string& s) {
    if (!More()) {
        Err("missing argument after '" + action_ + "'");
        return false;
    }
    s = argv_[pos_++];
    return true;
}

bool Driver::TakeId(long& id) {
    std::string s;
    if (!Take(s)) return false;
    if (ParseNumber(s, id)) return true;
    Err("bad id '" + s + "' after '" + action_ + "'");
    return false;
}

// An id argument and that control of the current window.
Status Driver::TakeControl(long& id, HWND& c) {
    if (!TakeId(id)) return Status::Usage;
    c = Control(id);
    return c ? Status::Ok : Status::Failed;
}

// Takes n decimal arguments, only when all n are there and are numbers.
bool Driver::TakeDecimals(long* v, int n) {
    if (pos_ + n > argc_) return false;
    for (int i = 0; i < n; ++i)
        if (!ParseDecimal(argv_[pos_ + i], v[i])) return false;
    pos_ += n;
    return true;
}

// Consumes filter words; the first word may be a bare caption substring.
bool Driver::TakeFilters(Filter& f) {
    bool any = false;
    while (More()) {
        std::string w = Peek();
        if (w.rfind("class=", 0) == 0) {
            f.className = w.substr(6);
        } else if (w.rfind("exe=", 0) == 0) {
            f.exe = w.substr(4);
        } else if (w.rfind("pid=", 0) == 0 || w.rfind("has=", 0) == 0) {
            long v = 0;
            if (!ParseNumber(w.substr(4), v)) {
                Err("bad number in '" + w + "'");
                return false;
            }
            if (w[0] == 'p') {
                f.pid = (DWORD)v;
            } else {
                f.hasControl = true;
                f.controlId = (int)v;
            }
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
        Err("a window filter is needed after '" + action_ + "'");
        return false;
    }
    if (!f.pid && pid_) f.pid = pid_;
    return true;
}

Status Driver::TakeOrigin(Origin& o, bool& given) {
    given = false;
    if (!More()) return Status::Ok;
    std::string w = Peek();
    long dummy;
    if (ParseDecimal(w, dummy)) return Status::Ok;
    if (!ParseOrigin(w, o)) {
        if (w.rfind("id=", 0) != 0) return Status::Ok; // not an origin: the next action
        Err("bad origin '" + w + "'");
        return Status::Usage;
    }
    ++pos_;
    given = true;
    return Status::Ok;
}

// [ORIGIN] X Y, or an ORIGIN alone (its centre) where allowed; `given` keeps X Y as written.
Status Driver::TakePoint(POINT& p, POINT& given, bool centreAllowed) {
    Origin o;
    bool hasOrigin = false;
    Status s = TakeOrigin(o, hasOrigin);
    if (s != Status::Ok) return s;
    long xy[2];
    bool hasXy = TakeDecimals(xy, 2);
    if (!hasXy && !(centreAllowed && hasOrigin)) {
        Err(std::string("'") + action_ + "' needs " + (centreAllowed ? "an origin or " : "") + "X Y");
        return Status::Usage;
    }
    RECT area;
    if (!AreaOf(o, area)) return Status::Failed;
    if (hasXy) {
        given.x = xy[0];
        given.y = xy[1];
    } else {
        given.x = (area.right - area.left) / 2;
        given.y = (area.bottom - area.top) / 2;
    }
    p.x = area.left + given.x;
    p.y = area.top + given.y;
    return Status::Ok;
}

// [ORIGIN] [X Y W H]; nothing at all is the whole current window, or the screen without one. A whole
// area is cut to the screen; X Y W H must lie on it.
Status Driver::TakeRegion(RECT& r) {
    Origin o;
    bool hasOrigin = false;
    Status s = TakeOrigin(o, hasOrigin);
    if (s != Status::Ok) return s;
    long v[4];
    bool hasNumbers = TakeDecimals(v, 4);
    if (!hasOrigin && !hasNumbers) o.kind = window_ && IsWindow(window_) ? Origin::Window : Origin::Screen;
    if (!AreaOf(o, r)) return Status::Failed;
    if (!hasNumbers) {
        RECT screen = ScreenBounds();
        IntersectRect(&r, &r, &screen);
    } else {
        if (v[2] <= 0 || v[3] <= 0) {
            Err("empty region after '" + action_ + "'");
            return Status::Usage;
        }
        r.left += v[0];
        r.top += v[1];
        r.right = r.left + v[2];
        r.bottom = r.top + v[3];
    }
    return Status::Ok;
}

// A REGION argument and the screen's pixels there.
Status Driver::TakeImage(Image& image) {
    RECT r;
    if (Status s = TakeRegion(r); s != Status::Ok) return s;
    if (CaptureScreen(r, image)) return Status::Ok;
    Err("cannot read that region of the screen");
    return Status::Failed;
}

bool Driver::NeedWindow() {
    if (window_ && IsWindow(window_)) return true;
    Err("no current window (use wait first)");
    return false;
}

HWND Driver::Control(long id) {
    if (!NeedWindow()) return nullptr;
    HWND c = FindControl(window_, (int)id);
    if (!c) Err("no control " + std::to_string(id) + " in '" + Escape(TextOf(window_)) + "'");
    return c;
}

// The screen rectangle an origin stands for.
bool Driver::AreaOf(const Origin& o, RECT& r) {
    if (o.kind == Origin::Screen) {
        r = ScreenBounds();
        return true;
    }
    if (!NeedWindow()) return false;
    switch (o.kind) {
    case Origin::Window:
        GetWindowRect(window_, &r);
        return true;
    case Origin::Client: {
        GetClientRect(window_, &r);
        POINT topLeft = {0, 0};
        ClientToScreen(window_, &topLeft);
        OffsetRect(&r, topLeft.x, topLeft.y);
        return true;
    }
    default: {
        HWND c = Control(o.id);
        if (!c) return false;
        GetWindowRect(c, &r);
        return true;
    }
    }
}

// Runs `check` until it answers 1 (done) or -1 (never; it said why), or the timeout passes.
bool Driver::Poll(const std::function<int()>& check, const std::string& what) {
    DWORD start = GetTickCount();
    for (;;) {
        int r = check();
        if (r > 0) return true;
        if (r < 0) return false;
        if (GetTickCount() - start >= TimeoutMs()) {
            Err("timeout waiting for " + what);
            return false;
        }
        Sleep(kPollMs);
    }
}

void Driver::List(bool toStderr) {
    for (HWND w : TopLevelWindows()) {
        if (!IsWindowVisible(w)) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        std::string line = HandleText(w) + "\t" + std::to_string(pid) + "\t" + ExeOfProcess(pid) + "\t" +
                           ClassOf(w) + "\t" + Escape(TextOf(w));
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
        Sleep(kPollMs);
    }
}

bool Driver::PostKey(const std::string& key) {
    UINT vk = 0;
    bool alt, shift, ctrl;
    if (!ParseKey(key, vk, alt, shift, ctrl)) {
        Err("unknown key '" + key + "'");
        return false;
    }
    DWORD tid = GetWindowThreadProcessId(window_, nullptr);
    HWND target = FocusOf(window_);
    if (!target) target = window_;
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

bool Driver::ReadPixel(POINT p, uint32_t& rgb) {
    RECT r = {p.x, p.y, p.x + 1, p.y + 1};
    Image image;
    if (!CaptureScreen(r, image)) {
        Err("cannot read the screen at " + std::to_string(p.x) + "," + std::to_string(p.y));
        return false;
    }
    rgb = image.pixels[0];
    return true;
}

// --- actions

Status Driver::Help() {
    std::fputs(kUsage, stdout);
    return Status::Ok;
}

Status Driver::SetTimeout() {
    std::string s;
    if (!Take(s)) return Status::Usage;
    timeoutSeconds_ = std::atof(s.c_str());
    return Status::Ok;
}

Status Driver::Pause() {
    std::string s;
    if (!Take(s)) return Status::Usage;
    Sleep((DWORD)std::atol(s.c_str()));
    return Status::Ok;
}

Status Driver::Echo() {
    std::string s;
    if (!Take(s)) return Status::Usage;
    Out(s);
    return Status::Ok;
}

Status Driver::Start() {
    return StartProgram(false);
}

Status Driver::StartSuspended() {
    return StartProgram(true);
}

Status Driver::StartProgram(bool suspended) {
    std::string cmdline;
    if (!Take(cmdline)) return Status::Usage;
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::vector<char> line(cmdline.begin(), cmdline.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, suspended ? CREATE_SUSPENDED : 0,
                        nullptr, nullptr, &si, &pi)) {
        Err("cannot start '" + cmdline + "': error " + std::to_string(GetLastError()));
        return Status::Failed;
    }
    if (process_) CloseHandle(process_);
    if (thread_) CloseHandle(thread_);
    process_ = pi.hProcess;
    thread_ = pi.hThread;
    pid_ = pi.dwProcessId;
    Out("pid\t" + std::to_string(pid_));
    return Status::Ok;
}

Status Driver::Resume() {
    if (thread_ && ResumeThread(thread_) != (DWORD)-1) return Status::Ok;
    Err("nothing to resume (use start-suspended first)");
    return Status::Failed;
}

Status Driver::Lock() {
    std::string path;
    if (!Take(path)) return Status::Usage;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        Err("cannot lock '" + path + "': error " + std::to_string(GetLastError()));
        return Status::Failed;
    }
    locks_.push_back(h);
    return Status::Ok;
}

Status Driver::Unlock() {
    for (HANDLE h : locks_)
        CloseHandle(h);
    locks_.clear();
    return Status::Ok;
}

Status Driver::Attach() {
    Filter f;
    if (!TakeFilters(f)) return Status::Usage;
    if (!WaitFor(f)) return Status::Failed;
    DWORD pid = 0;
    GetWindowThreadProcessId(window_, &pid);
    return Follow(pid) ? Status::Ok : Status::Failed;
}

Status Driver::WaitWindow() {
    Filter f;
    if (!TakeFilters(f)) return Status::Usage;
    return WaitFor(f) ? Status::Ok : Status::Failed;
}

Status Driver::WaitGone() {
    if (!window_) return NeedWindow() ? Status::Ok : Status::Failed;
    std::string caption = Escape(TextOf(window_));
    bool gone = Poll([&] { return IsWindow(window_) && IsWindowVisible(window_) ? 0 : 1; },
                     "the window '" + caption + "' to go");
    if (gone) window_ = nullptr;
    return gone ? Status::Ok : Status::Failed;
}

Status Driver::WaitAbsent() {
    Filter f;
    if (!TakeFilters(f)) return Status::Usage;
    return Poll([&] { return FindTopLevel(f) ? 0 : 1; }, "no window" + f.Describe()) ? Status::Ok
                                                                                     : Status::Failed;
}

Status Driver::Absent() {
    Filter f;
    if (!TakeFilters(f)) return Status::Usage;
    HWND w = FindTopLevel(f);
    if (!w) return Status::Ok;
    Err("unexpected window" + f.Describe() + ": '" + Escape(TextOf(w)) + "'");
    return Status::Failed;
}

Status Driver::WaitExit() {
    if (!process_) {
        Err("no process to wait for (use start, attach or wait first)");
        return Status::Failed;
    }
    if (WaitForSingleObject(process_, TimeoutMs()) != WAIT_OBJECT_0) {
        Err("timeout waiting for process " + std::to_string(pid_) + " to end; visible windows:");
        List(true);
        return Status::Failed;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    Out("exit\t" + std::to_string(code));
    return Status::Ok;
}

Status Driver::Kill() {
    if (process_ && TerminateProcess(process_, 255)) return Status::Ok;
    Err("no process to kill");
    return Status::Failed;
}

Status Driver::ListWindows() {
    List(false);
    return Status::Ok;
}

Status Driver::Dump() {
    if (!NeedWindow()) return Status::Failed;
    Out(DumpLine("caption", window_));
    for (HWND c : Descendants(window_))
        Out(DumpLine(std::to_string(GetDlgCtrlID(c)), c));
    return Status::Ok;
}

Status Driver::Text() {
    long id;
    HWND c;
    if (Status s = TakeControl(id, c); s != Status::Ok) return s;
    Out(Escape(TextOf(c)));
    return Status::Ok;
}

Status Driver::State() {
    long id;
    HWND c;
    if (Status s = TakeControl(id, c); s != Status::Ok) return s;
    Out(StateLine(c));
    return Status::Ok;
}

Status Driver::Send() {
    long id, m[3];
    HWND c;
    if (Status s = TakeControl(id, c); s != Status::Ok) return s;
    if (!TakeDecimals(m, 3)) return Status::Usage;
    DWORD_PTR answer = 0;
    if (!Ask(c, (UINT)m[0], (WPARAM)m[1], (LPARAM)m[2], answer)) {
        Err("control " + std::to_string(id) + " did not answer message " + std::to_string(m[0]));
        return Status::Failed;
    }
    Out("send\t" + std::to_string(id) + "\t" + std::to_string(m[0]) + "\t" + std::to_string((long)answer));
    return Status::Ok;
}

Status Driver::CharFormat() {
    long id, pos;
    HWND c;
    if (Status s = TakeControl(id, c); s != Status::Ok) return s;
    if (!TakeDecimals(&pos, 1)) return Status::Usage;
    CHARFORMATA f;
    if (!CharFormatOf(c, pos, f)) {
        Err("control " + std::to_string(id) + " gave no character format");
        return Status::Failed;
    }
    Out("charformat\t" + std::to_string(id) + "\t" + std::to_string(pos) + "\t" +
        ((f.dwEffects & CFE_BOLD) ? "bold" : "regular") + "\t" + std::to_string(f.yHeight) + "\t" +
        Escape(f.szFaceName));
    return Status::Ok;
}

Status Driver::Progress() {
    long id;
    HWND c;
    if (Status s = TakeControl(id, c); s != Status::Ok) return s;
    long pos, low, high;
    if (!ProgressOf(c, pos, low, high)) {
        Err("control " + std::to_string(id) + " (" + ClassOf(c) + ") is not a progress bar that answers");
        return Status::Failed;
    }
    Out("progress\t" + std::to_string(id) + "\t" + std::to_string(pos) + "\t" + std::to_string(low) + "\t" +
        std::to_string(high));
    return Status::Ok;
}

Status Driver::Default() {
    if (!NeedWindow()) return Status::Failed;
    long id = DefaultIdOf(window_);
    Out("default\t" + (id < 0 ? std::string("-") : std::to_string(id)) + "\t" + DrawnDefaults(window_));
    if (id >= 0) return Status::Ok;
    Err("'" + Escape(TextOf(window_)) + "' has no default button");
    return Status::Failed;
}

Status Driver::Focus() {
    if (!NeedWindow()) return Status::Failed;
    HWND f = FocusOf(window_);
    if (!IsInside(window_, f)) {
        Err("the focus is not in '" + Escape(TextOf(window_)) + "'" +
            (f ? " (it is on a " + ClassOf(f) + " '" + Escape(TextOf(f)) + "')" : ""));
        return Status::Failed;
    }
    Out("focus\t" + std::to_string(GetWindowLongA(f, GWL_ID)) + "\t" + ClassOf(f) + "\t" + Escape(TextOf(f)));
    return Status::Ok;
}

Status Driver::Page() {
    if (!NeedWindow()) return Status::Failed;
    bool any = false;
    for (HWND p : PagesOf(window_)) {
        if (!IsWindowVisible(p)) continue;
        Out(PageLine(p));
        any = true;
    }
    if (any) return Status::Ok;
    Err("'" + Escape(TextOf(window_)) + "' shows no page");
    return Status::Failed;
}

Status Driver::Pages() {
    if (!NeedWindow()) return Status::Failed;
    for (HWND p : PagesOf(window_))
        Out(PageLine(p));
    return Status::Ok;
}

Status Driver::Rect() {
    std::string what;
    if (!Take(what)) return Status::Usage;
    Origin o;
    long id = 0;
    if (what == "window" || what == "client") {
        ParseOrigin(what, o);
    } else if (ParseNumber(what, id)) {
        o.kind = Origin::Control;
        o.id = id;
    } else {
        Err("rect takes window, client or a control id, not '" + what + "'");
        return Status::Usage;
    }
    RECT r;
    if (!AreaOf(o, r)) return Status::Failed;
    if (o.kind == Origin::Control) {
        POINT topLeft = {0, 0};
        ClientToScreen(window_, &topLeft);
        OffsetRect(&r, -topLeft.x, -topLeft.y);
    }
    Out("rect\t" + what + "\t" + std::to_string(r.left) + "\t" + std::to_string(r.top) + "\t" +
        std::to_string(r.right - r.left) + "\t" + std::to_string(r.bottom - r.top));
    return Status::Ok;
}

Status Driver::Until() {
    long id;
    std::string word;
    if (!TakeId(id) || !Take(word)) return Status::Usage;
    Condition cond;
    if (!ParseCondition(word, cond)) {
        Err("bad condition '" + word + "'");
        return Status::Usage;
    }
    if (!NeedWindow()) return Status::Failed;
    HWND found = nullptr;
    std::string last = "no such control";
    auto check = [&]() -> int {
        if (!IsWindow(window_)) {
            Err("the window went while waiting for control " + std::to_string(id) + " " + word);
            return -1;
        }
        HWND c = FindControl(window_, (int)id);
        if (!c) return 0;
        last = StateLine(c);
        bool holds = false;
        switch (cond.kind) {
        case Condition::Enabled:
            holds = IsWindowEnabled(c);
            break;
        case Condition::Visible:
            holds = IsWindowVisible(c);
            break;
        case Condition::Focused:
            holds = FocusOf(window_) == c;
            break;
        case Condition::Default:
            holds = DefaultIdOf(window_) == id;
            break;
        case Condition::TextIs:
            holds = TextOf(c) == cond.text;
            break;
        case Condition::TextMatches:
            holds = std::regex_search(TextOf(c), cond.regex);
            break;
        case Condition::Checked:
            holds = CheckOf(c) == cond.value;
            break;
        case Condition::Pos: {
            if (!IsProgressBar(c)) {
                Err("control " + std::to_string(id) + " (" + ClassOf(c) + ") is not a progress bar");
                return -1;
            }
            long pos, low, high;
            if (!ProgressOf(c, pos, low, high)) return 0;
            last += "\tpos " + std::to_string(pos);
            holds = cond.op == '>'   ? pos >= cond.value
                    : cond.op == '<' ? pos <= cond.value
                                     : pos == cond.value;
            break;
        }
        }
        if (holds == cond.negate) return 0;
        found = c;
        return 1;
    };
    if (!Poll(check, "control " + std::to_string(id) + " " + word)) {
        Err("last seen: " + last);
        return Status::Failed;
    }
    Out(StateLine(found));
    return Status::Ok;
}

Status Driver::Pixel() {
    POINT p, given;
    Status s = TakePoint(p, given, false);
    if (s != Status::Ok) return s;
    uint32_t rgb;
    if (!ReadPixel(p, rgb)) return Status::Failed;
    Out(PixelLine(given, rgb));
    return Status::Ok;
}

Status Driver::WaitPixel() {
    POINT p, given;
    Status s = TakePoint(p, given, false);
    if (s != Status::Ok) return s;
    std::string colour;
    uint32_t want;
    if (!Take(colour)) return Status::Usage;
    if (!ParseColour(colour, want)) {
        Err("bad colour '" + colour + "' (rrggbb)");
        return Status::Usage;
    }
    uint32_t rgb = 0;
    std::string where = std::to_string(given.x) + "," + std::to_string(given.y);
    bool ok = Poll(
        [&] {
            if (!ReadPixel(p, rgb)) return -1;
            return rgb == want ? 1 : 0;
        },
        "pixel " + where + " to be " + ColourText(want));
    if (!ok) {
        Err("pixel " + where + " is " + ColourText(rgb));
        return Status::Failed;
    }
    Out(PixelLine(given, rgb));
    return Status::Ok;
}

Status Driver::Colours() {
    Image image;
    if (Status s = TakeImage(image); s != Status::Ok) return s;
    std::vector<ColourCount> counts = CountColours(image);
    Out("colours\t" + std::to_string(image.width) + "\t" + std::to_string(image.height) + "\t" +
        std::to_string(counts.size()));
    for (const ColourCount& c : counts)
        Out("colour\t" + ColourText(c.rgb) + "\t" + std::to_string(c.count));
    return Status::Ok;
}

Status Driver::Shot() {
    std::string path;
    if (!Take(path)) return Status::Usage;
    Image image;
    if (Status s = TakeImage(image); s != Status::Ok) return s;
    if (!SaveBmp(image, path)) {
        Err("cannot write '" + path + "'");
        return Status::Failed;
    }
    return Status::Ok;
}

Status Driver::Settle() {
    long quietMs = 300;
    if (More() && ParseDecimal(Peek(), quietMs)) ++pos_;
    if (!NeedWindow()) return Status::Failed;
    Image before;
    DWORD sameSince = GetTickCount();
    bool ok = Poll(
        [&] {
            RECT r;
            Image now;
            if (!IsWindow(window_)) {
                Err("the window went while waiting for it to settle");
                return -1;
            }
            RECT screen = ScreenBounds();
            GetWindowRect(window_, &r);
            IntersectRect(&r, &r, &screen);
            if (!CaptureScreen(r, now)) now = Image();
            if (now.width != before.width || now.height != before.height || now.pixels != before.pixels) {
                before = std::move(now);
                sameSince = GetTickCount();
                return 0;
            }
            return GetTickCount() - sameSince >= (DWORD)quietMs ? 1 : 0;
        },
        "the window to look the same for " + std::to_string(quietMs) + " ms");
    return ok ? Status::Ok : Status::Failed;
}

Status Driver::Press() {
    long id;
    HWND c;
    if (Status s = TakeControl(id, c); s != Status::Ok) return s;
    if (!IsWindowVisible(c) || !IsWindowEnabled(c)) {
        Err("control " + std::to_string(id) + " is " + (IsWindowVisible(c) ? "disabled" : "hidden"));
        return Status::Failed;
    }
    return PostMessageA(c, BM_CLICK, 0, 0) ? Status::Ok : Status::Failed;
}

// `command` and `answer`: the same message, two names for what a test means.
Status Driver::Command() {
    long id;
    if (!TakeId(id)) return Status::Usage;
    if (!NeedWindow()) return Status::Failed;
    return PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) ? Status::Ok : Status::Failed;
}

// ID TEXT of the editing actions, and the control.
Status Driver::TakeControlAndText(long& id, HWND& c, std::string& text) {
    if (!TakeId(id) || !Take(text)) return Status::Usage;
    c = Control(id);
    return c ? Status::Ok : Status::Failed;
}

// Sends a message to control `id` and waits for it to be handled; a program that hangs fails it.
bool Driver::SendToControl(HWND c, long id, UINT message, WPARAM wParam, LPARAM lParam, const char* name) {
    DWORD_PTR r = 0;
    if (SendMessageTimeoutA(c, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &r)) return true;
    Err(std::string(name) + " on control " + std::to_string(id) + " failed");
    return false;
}

Status Driver::SetText() {
    long id;
    HWND c;
    std::string text;
    if (Status s = TakeControlAndText(id, c, text); s != Status::Ok) return s;
    return SendToControl(c, id, WM_SETTEXT, 0, (LPARAM)text.c_str(), "WM_SETTEXT") ? Status::Ok
                                                                                   : Status::Failed;
}

Status Driver::Type() {
    long id;
    HWND c;
    std::string text;
    if (Status s = TakeControlAndText(id, c, text); s != Status::Ok) return s;
    // Sent, not posted: when the action ends, the program has seen every character and answered
    // the edit's notifications.
    for (unsigned char ch : text)
        if (!SendToControl(c, id, WM_CHAR, ch, 1, "WM_CHAR")) return Status::Failed;
    return Status::Ok;
}

Status Driver::Paste() {
    long id;
    HWND c;
    std::string text;
    if (Status s = TakeControlAndText(id, c, text); s != Status::Ok) return s;
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!data) return Status::Failed;
    std::memcpy(GlobalLock(data), text.c_str(), text.size() + 1);
    GlobalUnlock(data);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(data);
        Err("cannot open the clipboard");
        return Status::Failed;
    }
    EmptyClipboard();
    const bool stored = SetClipboardData(CF_TEXT, data) != nullptr;
    CloseClipboard();
    if (!stored) {
        GlobalFree(data);
        Err("cannot put the text on the clipboard");
        return Status::Failed;
    }
    return SendToControl(c, id, WM_PASTE, 0, 0, "WM_PASTE") ? Status::Ok : Status::Failed;
}

Status Driver::Key() {
    if (!More()) {
        Err("missing argument after 'key'");
        return Status::Usage;
    }
    if (!NeedWindow()) return Status::Failed;
    bool any = false;
    while (More()) {
        UINT vk;
        bool a, s, c;
        if (!ParseKey(Peek(), vk, a, s, c)) break;
        if (!PostKey(argv_[pos_++])) return Status::Failed;
        any = true;
    }
    if (any) return Status::Ok;
    Err("unknown key '" + Peek() + "'");
    return Status::Usage;
}

Status Driver::Click() {
    POINT p, given;
    Status s = TakePoint(p, given, true);
    if (s != Status::Ok) return s;
    RECT screen = ScreenBounds();
    if (!PtInRect(&screen, p)) {
        Err("point " + std::to_string(p.x) + "," + std::to_string(p.y) + " is off the screen");
        return Status::Failed;
    }
    // Real input: the system finds the window under the pointer, activates it and sends it the
    // button messages, as it would for a person's click. Under Wine, moving the pointer warps the X
    // pointer too, and the motion that comes back from the X server may arrive late; so the move is
    // given time, and every event carries its own position as well.
    if (!SetCursorPos(p.x, p.y)) {
        Err("cannot move the mouse");
        return Status::Failed;
    }
    Sleep(50);
    // Absolute positions are in 65536ths of the screen; aiming a quarter pixel in lands on the same
    // pixel whether the system truncates or rounds.
    LONG ax = (LONG)(((LONGLONG)(4 * (p.x - screen.left) + 1) << 16) / (4 * (screen.right - screen.left)));
    LONG ay = (LONG)(((LONGLONG)(4 * (p.y - screen.top) + 1) << 16) / (4 * (screen.bottom - screen.top)));
    INPUT in[3];
    std::memset(in, 0, sizeof in);
    const DWORD kButton[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        in[i].type = INPUT_MOUSE;
        in[i].mi.dx = ax;
        in[i].mi.dy = ay;
        in[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | kButton[i];
    }
    HWND hit = WindowFromPoint(p);
    if (SendInput(3, in, sizeof in[0]) != 3) {
        Err("cannot send the click");
        return Status::Failed;
    }
    Out("click\t" + std::to_string(p.x) + "\t" + std::to_string(p.y) + "\t" +
        (hit ? std::to_string(GetWindowLongA(hit, GWL_ID)) + "\t" + ClassOf(hit) : std::string("-\t-")));
    return Status::Ok;
}

int Driver::Run(int argc, char** argv) {
    static const struct {
        const char* name;
        Handler run;
    } kActions[] = {
        {"-h", &Driver::Help},
        {"--help", &Driver::Help},
        {"help", &Driver::Help},
        {"timeout", &Driver::SetTimeout},
        {"sleep", &Driver::Pause},
        {"echo", &Driver::Echo},
        {"start", &Driver::Start},
        {"start-suspended", &Driver::StartSuspended},
        {"resume", &Driver::Resume},
        {"lock", &Driver::Lock},
        {"unlock", &Driver::Unlock},
        {"attach", &Driver::Attach},
        {"wait", &Driver::WaitWindow},
        {"waitgone", &Driver::WaitGone},
        {"waitabsent", &Driver::WaitAbsent},
        {"absent", &Driver::Absent},
        {"waitexit", &Driver::WaitExit},
        {"kill", &Driver::Kill},
        {"list", &Driver::ListWindows},
        {"dump", &Driver::Dump},
        {"text", &Driver::Text},
        {"state", &Driver::State},
        {"progress", &Driver::Progress},
        {"charformat", &Driver::CharFormat},
        {"send", &Driver::Send},
        {"default", &Driver::Default},
        {"focus", &Driver::Focus},
        {"page", &Driver::Page},
        {"pages", &Driver::Pages},
        {"rect", &Driver::Rect},
        {"until", &Driver::Until},
        {"pixel", &Driver::Pixel},
        {"waitpixel", &Driver::WaitPixel},
        {"colours", &Driver::Colours},
        {"shot", &Driver::Shot},
        {"settle", &Driver::Settle},
        {"press", &Driver::Press},
        {"command", &Driver::Command},
        {"answer", &Driver::Command},
        {"settext", &Driver::SetText},
        {"type", &Driver::Type},
        {"paste", &Driver::Paste},
        {"key", &Driver::Key},
        {"click", &Driver::Click},
    };
    argc_ = argc;
    argv_ = argv;
    pos_ = 1;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    while (More()) {
        action_ = argv_[pos_++];
        Handler run = nullptr;
        for (const auto& a : kActions)
            if (action_ == a.name) run = a.run;
        if (!run) {
            Err("unknown action '" + action_ + "'");
            std::fputs(kUsage, stderr);
            return 2;
        }
        Status s = (this->*run)();
        if (s == Status::Usage) return 2;
        if (s == Status::Failed) {
            Err("failed: " + action_);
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
