/*
 * Trims white space in place: leading white space by shifting the text left, trailing white space
 * by ending the text early.
 */
#include "white_space.h"

bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void TrimLeadingWhiteSpace(char* text) {
    const char* first = text;
    while (IsWhiteSpace(*first))
        ++first;
    if (!*first || first == text) return;
    char* out = text;
    while ((*out++ = *first++) != 0) {
    }
}

void TrimTrailingWhiteSpace(char* text) {
    // A text of only white space ends up empty.
    char* end = text;
    for (char* p = text; *p; ++p)
        if (!IsWhiteSpace(*p)) end = p + 1;
    *end = 0;
}
