#include "rich_edit_text.h"

#include <richedit.h>

namespace {

// What is left of the text being streamed in.
struct StreamState {
    const char* Position;
    DWORD Left;
};

DWORD CALLBACK GiveNextPiece(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* state = reinterpret_cast<StreamState*>(cookie);
    DWORD n = wanted < 0 ? 0 : static_cast<DWORD>(wanted);
    if (n > state->Left) n = state->Left;
    CopyMemory(buffer, state->Position, n);
    state->Position += n;
    state->Left -= n;
    *given = static_cast<LONG>(n);
    return 0;
}

// Exactly "{\rtf1" at the start: "{\RTF1" or a blank before the brace is plain text.
bool IsRtf(const char* text) {
    static const char kRtfStart[] = "{\\rtf1";
    for (unsigned i = 0; i + 1 < sizeof kRtfStart; ++i)
        if (text[i] != kRtfStart[i]) return false;
    return true;
}

} // namespace

void ShowTextInRichEdit(HWND box, const char* text) {
    const LONG style = GetWindowLongA(box, GWL_STYLE);
    SetWindowLongA(box, GWL_STYLE, style & ~ES_READONLY);
    StreamState state{text, static_cast<DWORD>(lstrlenA(text))};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&state);
    stream.pfnCallback = GiveNextPiece;
    SendMessageA(box, EM_STREAMIN, IsRtf(text) ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    SetWindowLongA(box, GWL_STYLE, style | ES_READONLY);
    // No selection and the caret at the start, so that a long text opens at its top: some rich-edit
    // versions leave the caret at the end of what was streamed in.
    SendMessageA(box, EM_SETSEL, 0, 0);
    SetFocus(box);
}

void SetRichEditWhite(HWND page, int id) {
    constexpr COLORREF kWhite = 0xFFFFFF;
    SendDlgItemMessageA(page, id, EM_SETBKGNDCOLOR, 0, kWhite);
}
