// controls: reading the windows of another program, for uidriver.
#include "controls.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

namespace {

// How long a message sent to the program under test may take before it counts as hung.
constexpr UINT kSendTimeoutMs = 2000;

BOOL CALLBACK CollectProc(HWND w, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    return TRUE;
}

// The ids of the direct children of `w`, comma-separated in window order, or - for none.
std::string ChildIds(HWND w) {
    std::string ids;
    for (HWND c : Descendants(w)) {
        if (GetAncestor(c, GA_PARENT) != w) continue;
        if (!ids.empty()) ids += ",";
        ids += std::to_string(GetDlgCtrlID(c));
    }
    return ids.empty() ? "-" : ids;
}

} // namespace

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

std::string ClassOf(HWND w) {
    char buf[256] = "";
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

bool Ask(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR& answer) {
    answer = 0;
    return SendMessageTimeoutA(w, msg, wp, lp, SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer) != 0;
}

// A rich-edit box's text read as UTF-16 and given out in the system code page, as every other text
// is. Under Wine in a double-byte code page (Japanese) a rich-edit box of another process answers
// WM_GETTEXTLENGTH with 0 and the ANSI WM_GETTEXT with UTF-16: the buffer is made large enough
// for any text such a box shows here.
bool RichTextOf(HWND w, std::string& out) {
    const std::string name = ClassOf(w);
    if (name.size() < 8 || lstrcmpiA(name.substr(0, 8).c_str(), "RichEdit") != 0) return false;
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &len)) return false;
    constexpr DWORD_PTR kLeastUnits = 1 << 20;
    std::vector<wchar_t> wide((len > kLeastUnits ? len : kLeastUnits) + 2, 0);
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXT, wide.size(), (LPARAM)wide.data(), SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &got))
        return false;
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::vector<char> bytes(size, 0);
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, bytes.data(), size, nullptr, nullptr);
    out = bytes.data();
    return true;
}

std::string TextOf(HWND w) {
    if (std::string rich; RichTextOf(w, rich)) return rich;
    DWORD_PTR len = 0;
    if (Ask(w, WM_GETTEXTLENGTH, 0, 0, len)) {
        std::vector<char> buf(len + 2, 0);
        DWORD_PTR got = 0;
        if (Ask(w, WM_GETTEXT, buf.size(), (LPARAM)buf.data(), got)) return std::string(buf.data());
    }
    char buf[1024] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

std::string HandleText(HWND w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", (void*)w);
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

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> all;
    EnumWindows(CollectProc, (LPARAM)&all);
    return all;
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> all;
    EnumChildWindows(parent, CollectProc, (LPARAM)&all);
    return all;
}

HWND FindControl(HWND parent, int id) {
    HWND hidden = nullptr;
    for (HWND c : Descendants(parent)) {
        if (GetDlgCtrlID(c) != id) continue;
        if (IsWindowVisible(c)) return c;
        if (!hidden) hidden = c;
    }
    return hidden;
}

bool IsButtonOfType(HWND w, std::initializer_list<LONG> types) {
    if (!EqualNoCase(ClassOf(w), "Button")) return false;
    LONG type = GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK;
    for (LONG t : types)
        if (type == t) return true;
    return false;
}

long CheckOf(HWND w) {
    if (!IsButtonOfType(
            w, {BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE, BS_RADIOBUTTON, BS_AUTORADIOBUTTON}))
        return -1;
    DWORD_PTR state = 0;
    Ask(w, BM_GETCHECK, 0, 0, state);
    return (long)state;
}

std::string DumpLine(const std::string& id, HWND w) {
    long check = CheckOf(w);
    return id + "\t" + ClassOf(w) + "\t" + (IsWindowEnabled(w) ? "1" : "0") + "\t" +
           (IsWindowVisible(w) ? "1" : "0") + "\t" + (check < 0 ? "-" : std::to_string(check)) + "\t" +
           Escape(TextOf(w));
}

std::string StateLine(HWND c) {
    return "state\t" + DumpLine(std::to_string(GetDlgCtrlID(c)), c);
}

bool IsProgressBar(HWND w) {
    return EqualNoCase(ClassOf(w), PROGRESS_CLASSA);
}

// PBM_GETRANGE answers the low limit for wParam TRUE and the high one for FALSE, so no structure has
// to cross the process boundary.
bool ProgressOf(HWND w, long& pos, long& low, long& high) {
    DWORD_PTR p = 0, lo = 0, hi = 0;
    if (!IsProgressBar(w) || !Ask(w, PBM_GETPOS, 0, 0, p) || !Ask(w, PBM_GETRANGE, TRUE, 0, lo) ||
        !Ask(w, PBM_GETRANGE, FALSE, 0, hi))
        return false;
    pos = (long)(int)p;
    low = (long)(int)lo;
    high = (long)(int)hi;
    return true;
}

HWND FocusOf(HWND top) {
    GUITHREADINFO gti;
    std::memset(&gti, 0, sizeof gti);
    gti.cbSize = sizeof gti;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gti)) return nullptr;
    return gti.hwndFocus;
}

bool IsInside(HWND top, HWND w) {
    return w && (w == top || IsChild(top, w));
}

bool CharFormatOf(HWND w, long pos, CHARFORMATA& format) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return false;
    bool ok = false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof format, MEM_COMMIT, PAGE_READWRITE);
    std::memset(&format, 0, sizeof format);
    format.cbSize = sizeof format;
    DWORD_PTR r = 0;
    if (remote && WriteProcessMemory(process, remote, &format, sizeof format, nullptr) &&
        Ask(w, EM_SETSEL, pos, pos + 1, r) && Ask(w, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)remote, r))
        ok = ReadProcessMemory(process, remote, &format, sizeof format, nullptr) != FALSE;
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return ok;
}

long DefaultIdOf(HWND dialog) {
    DWORD_PTR r = 0;
    if (!Ask(dialog, DM_GETDEFID, 0, 0, r) || HIWORD(r) != DC_HASDEFID) return -1;
    return (long)LOWORD(r);
}

std::string DrawnDefaults(HWND dialog) {
    std::string ids;
    for (HWND c : Descendants(dialog)) {
        if (!IsWindowVisible(c) || !IsButtonOfType(c, {BS_DEFPUSHBUTTON})) continue;
        if (!ids.empty()) ids += ",";
        ids += std::to_string(GetDlgCtrlID(c));
    }
    return ids.empty() ? "-" : ids;
}

std::vector<HWND> PagesOf(HWND top) {
    std::vector<HWND> pages;
    for (HWND c : Descendants(top))
        if (GetAncestor(c, GA_PARENT) == top && ClassOf(c) == "#32770") pages.push_back(c);
    return pages;
}

std::string PageLine(HWND page) {
    return "page\t" + HandleText(page) + "\t" + std::to_string(GetWindowLongA(page, GWL_ID)) + "\t" +
           (IsWindowVisible(page) ? "1" : "0") + "\t" + ChildIds(page) + "\t" + Escape(TextOf(page));
}
