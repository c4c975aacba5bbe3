// Measures texts of a language file in the font the stub would give its dialogs and reports each one
// that does not fit its control. Run under Wine by run-text-fit.sh, which writes the input from the
// templates and the language file, in the file's code page:
//
//   font SIZE FACE                     the dialog font (the language file's [Fonts] 6002)
//   big SIZE FACE                      the bold title font ([Fonts] 328)
//   LABEL KIND WIDTH HEIGHT FONT TEXT  one control: KIND static, button or choice; WIDTH and HEIGHT
//                                      in dialog units; FONT dialog or big
//
// Dialog units are taken from the dialog font as the dialog manager takes them: a quarter of the
// average width of the 52 letters, an eighth of the font's height. Buttons lose a margin on each
// side, radio buttons and check boxes the box before their text. Output: one line per control,
// "fits" or "OVER" with the sizes in pixels, then the code page and the face used; exit code 1 when
// any text does not fit. A text with a character the font has no glyph for is reported as NOGLYPH.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The pixels a push button keeps free on each side of its text (edge and padding), and the width of a
// radio button's or check box's box with the gap before its text.
constexpr int kButtonMargin = 4;
constexpr int kChoiceBox = 18;

HFONT MakeFont(HDC dc, int points, const char* face, bool bold) {
    LOGFONTA font = {};
    font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = GetSystemDefaultLCID() == 1041 ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

// "SIZE FACE" after a keyword.
bool ReadFontLine(const char* line, const char* keyword, int* points, const char** face) {
    const size_t n = strlen(keyword);
    if (strncmp(line, keyword, n) != 0 || line[n] != ' ') return false;
    char* end = nullptr;
    *points = static_cast<int>(strtol(line + n + 1, &end, 10));
    *face = end + (*end == ' ');
    return true;
}

// Whether the font selected into the device context has a glyph for every character of a text in
// the system's code page (a missing one is drawn as an empty box).
bool HasEveryGlyph(HDC dc, const char* text) {
    static WCHAR wide[2048];
    static WORD glyphs[2048];
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 2048) - 1;
    if (n <= 0) return n == 0;
    if (GetGlyphIndicesW(dc, wide, n, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
    for (int i = 0; i < n; ++i)
        if (glyphs[i] == 0xFFFF && wide[i] != L'&') return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: text_fit INPUT\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        fprintf(stderr, "text_fit: cannot open %s\n", argv[1]);
        return 2;
    }
    HDC dc = GetDC(nullptr);
    HFONT dialog_font = nullptr, big_font = nullptr;
    int base_x = 0, base_y = 0, over = 0, rows = 0;
    char face_used[LF_FACESIZE] = "";
    static char line[2048];
    while (fgets(line, sizeof line, in)) {
        line[strcspn(line, "\r\n")] = 0;
        int points = 0;
        const char* face = nullptr;
        if (ReadFontLine(line, "font", &points, &face)) {
            dialog_font = MakeFont(dc, points, face, false);
            SelectObject(dc, dialog_font);
            GetTextFaceA(dc, sizeof face_used, face_used);
            TEXTMETRICA metrics;
            GetTextMetricsA(dc, &metrics);
            SIZE letters;
            GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
            base_x = (letters.cx / 26 + 1) / 2;
            base_y = metrics.tmHeight;
            continue;
        }
        if (ReadFontLine(line, "big", &points, &face)) {
            big_font = MakeFont(dc, points, face, true);
            continue;
        }
        char label[64], kind[16], font[16];
        int width = 0, height = 0, used = 0;
        if (sscanf(line, "%63s %15s %d %d %15s %n", label, kind, &width, &height, font, &used) != 5 ||
            !dialog_font) {
            fprintf(stderr, "text_fit: bad input line: %s\n", line);
            return 2;
        }
        const char* text = line + used;
        SelectObject(dc, strcmp(font, "big") == 0 && big_font ? big_font : dialog_font);
        const int box_width = MulDiv(width, base_x, 4), box_height = MulDiv(height, base_y, 8);
        const int room = box_width - (strcmp(kind, "button") == 0   ? 2 * kButtonMargin
                                      : strcmp(kind, "choice") == 0 ? kChoiceBox
                                                                    : 0);
        RECT need = {0, 0, room, 0};
        DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK);
        const bool glyphs = HasEveryGlyph(dc, text);
        const bool fits = glyphs && need.right <= room && need.bottom <= box_height;
        printf("%s %s: needs %ldx%ld, has %dx%d: %s\n",
               !glyphs ? "NOGLYPH"
               : fits  ? "fits"
                       : "OVER",
               label, need.right, need.bottom, room, box_height, text);
        over += !fits;
        ++rows;
    }
    fclose(in);
    printf("code page %u, face %s, %d texts, %d too large or without glyphs\n", GetACP(), face_used, rows,
           over);
    return over ? 1 : 0;
}
