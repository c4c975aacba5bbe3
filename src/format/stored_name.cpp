#include "stored_name.h"

namespace zv {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsReserved(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return true;
    switch (c) {
    case '<':
    case '>':
    case '"':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return false;
    }
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The part [begin, end) names a device: its text up to the first dot, blanks at its end dropped, is
// one of the reserved device names ("con", "Nul.txt", "COM1 .log" all are).
bool IsDeviceName(const char* begin, const char* end) {
    long length = 0;
    while (begin + length < end && begin[length] != '.')
        ++length;
    while (length > 0 && begin[length - 1] == ' ')
        --length;
    if (length != 3 && length != 4) return false;
    char u[4];
    for (long i = 0; i < length; ++i)
        u[i] = Upper(begin[i]);
    const auto is = [&](const char* word) { return u[0] == word[0] && u[1] == word[1] && u[2] == word[2]; };
    if (length == 3) return is("CON") || is("NUL") || is("AUX") || is("PRN");
    return (is("COM") || is("LPT")) && u[3] >= '1' && u[3] <= '9';
}

// Judges one part [begin, end) whose characters were already checked.
StoredNameVerdict JudgePart(const char* begin, const char* end, char last) {
    if (begin == end) return STORED_NAME_SAFE;
    if (end - begin == 2 && begin[0] == '.' && begin[1] == '.') return STORED_NAME_LEAVES_FOLDER;
    if (last == '.' || last == ' ') return STORED_NAME_TRAILING_DOT_OR_BLANK;
    if (IsDeviceName(begin, end)) return STORED_NAME_DEVICE;
    return STORED_NAME_SAFE;
}

} // namespace

StoredNameVerdict JudgeStoredName(const char* name, NextCharacter next) {
    if (IsSeparator(name[0])) return STORED_NAME_LEAVES_FOLDER;
    // Leaving the folder (a colon anywhere, a ".." part) outranks every other fault; of the others the
    // first one found decides.
    StoredNameVerdict verdict = STORED_NAME_SAFE;
    const char* part = name;
    char last = 0; // the last single-byte character of the part (0 after a double-byte one)
    for (const char* p = name;; p = next(p)) {
        const char c = *p;
        if (c == ':') return STORED_NAME_LEAVES_FOLDER;
        if (c == 0 || IsSeparator(c)) {
            const StoredNameVerdict v = JudgePart(part, p, last);
            if (v == STORED_NAME_LEAVES_FOLDER) return v;
            if (verdict == STORED_NAME_SAFE) verdict = v;
            if (c == 0) return verdict;
            part = next(p);
            last = 0;
            continue;
        }
        if (IsReserved(c) && verdict == STORED_NAME_SAFE) verdict = STORED_NAME_BAD_CHARACTER;
        last = next(p) == p + 1 ? c : 0;
    }
}

const char* StoredNameVerdictText(StoredNameVerdict verdict) {
    switch (verdict) {
    case STORED_NAME_SAFE:
        return "it is safe";
    case STORED_NAME_LEAVES_FOLDER:
        return "it leads outside the target folder";
    case STORED_NAME_BAD_CHARACTER:
        return "it holds a control character or one of < > \" | ? *";
    case STORED_NAME_DEVICE:
        return "it names a device (CON, NUL, AUX, PRN, COM1-COM9, LPT1-LPT9)";
    case STORED_NAME_TRAILING_DOT_OR_BLANK:
        return "a part of it ends in a dot or a blank";
    }
    return "";
}

} // namespace zv
