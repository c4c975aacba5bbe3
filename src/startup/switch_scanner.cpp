#include "switch_scanner.h"

#include "white_space.h"

namespace {

inline char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads the value of /e or /f starting at `p` into `value`; returns where the scan goes on.
// Double quotes are left out but protect nothing: a blank followed by '-' or '/' always ends the
// value, so /e "setup -x.exe" gives setup and leaves -x.exe" to be scanned as switches. At the very
// end of the text the field becomes absent; anywhere else it is present, and may be empty (/e /s).
const char* ReadSwitchValue(const char* p, char* value, bool& given, bool& present) {
    given = true;
    present = false;
    if (!*p) return p;
    std::uint32_t n = 0;
    for (; *p; ++p) {
        if (*p == '"') continue;
        if (*p == ' ' && (p[1] == '-' || p[1] == '/')) break;
        // Leading white space is trimmed as it comes, so that it does not count against the length.
        if (n == 0 && IsWhiteSpace(*p)) continue;
        if (n < kSwitchValueSize - 1) value[n++] = *p;
    }
    value[n] = 0;
    TrimTrailingWhiteSpace(value);
    present = true;
    return p;
}

} // namespace

void ScanSwitches(const char* arguments, SwitchSettings& s) {
    const char* p = arguments;
    if (!p || !*p) return;
    for (;;) {
        if (*p == '/' || *p == '-') {
            ++p;
            switch (Lower(*p)) {
            case 'a':
                for (++p; IsWhiteSpace(*p); ++p) {
                }
                s.ExtraArguments = p;
                return;
            case 'c':
                s.SwitchUseDestination = true;
                s.SwitchUseTemp = false;
                break;
            case 'd':
                s.SwitchUseTemp = true;
                s.SwitchUseDestination = false;
                break;
            case 'e':
                p = ReadSwitchValue(p + 1, s.Command, s.CommandGiven, s.CommandPresent);
                break;
            case 'f':
                p = ReadSwitchValue(p + 1, s.Destination, s.DestinationGiven, s.DestinationPresent);
                break;
            case 'p':
                ++p;
                if (Lower(*p) == 'd') {
                    ++p;
                    const bool plain = Lower(*p) == 'x';
                    s.ForcePlainFolderPage = plain;
                    s.ForceChoicePage = !plain;
                } else if (Lower(*p) == 'x') {
                    s.NoDestinationPage = true;
                    s.ForceDestinationPage = false;
                } else {
                    s.ForceDestinationPage = true;
                    s.NoDestinationPage = false;
                }
                break;
            case 's':
                s.Silent = true;
                break;
            default:
                break;
            }
        }
        // The character where a switch's handling stopped is consumed here.
        if (*p) ++p;
        if (!*p) return;
    }
}
