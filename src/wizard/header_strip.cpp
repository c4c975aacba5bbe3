/*
 * Paints the wizard frame's background and header strip and handles the owner-drawn brand text
 * beside the button line. The background is button face, with a white band over it from the top
 * down to the header line, or down to the button line on a side-image page. The strip shows the
 * header bitmap at its right edge, the current page's title in a bold title font and its subtitle
 * in the dialog font. The title font and its line height are file-level state, made on the first
 * paint and kept until DeleteHeaderTitleFont. PaintHeaderStrip reads the current page's slot, so
 * it is called once a page is active.
 */
#include "header_strip.h"

#include "dialog_template.h"
#include "frame_state.h"
#include "resource_ids.h"

namespace {

HFONT gHeaderTitleFont;
int gHeaderTitleLineHeight; // L: the title's line height in pixels

constexpr int kHeaderTextLimit = 1022; // characters of a title or subtitle that are drawn
constexpr int kBrandTextSize = 50;     // at most 49 characters
constexpr BYTE kSwissFamily = 0x20;    // FF_SWISS, default pitch
constexpr LONG kBoldWeight = 700;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The button face's brush: FillRect takes a system colour's number plus one for its brush.
HBRUSH ButtonFaceBrush() {
    return reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

int HeaderTextLength(const char* text) {
    const int n = lstrlenA(text);
    // Longer texts are drawn cut to their first 1022 characters; the text itself is left
    // unchanged.
    return n < kHeaderTextLimit ? n : kHeaderTextLimit;
}

// The top edge of a frame control in client coordinates.
int ControlTop(HWND frame, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(frame, id), &r);
    // The control's top-left corner is converted to the frame's client coordinates; only y is
    // used.
    POINT top{r.left, r.top};
    ScreenToClient(frame, &top);
    return top.y;
}

HFONT DialogFont(HWND frame) {
    return reinterpret_cast<HFONT>(SendMessageA(frame, WM_GETFONT, 0, 0));
}

// The dialog font with the Swiss family: the brand text's font. The caller deletes it.
HFONT BrandFont(HWND frame) {
    LOGFONTA logical{};
    GetObjectA(DialogFont(frame), sizeof logical, &logical);
    // Only pitch and family change; the face, size and weight stay those of the dialog font.
    logical.lfPitchAndFamily = kSwissFamily;
    return CreateFontIndirectA(&logical);
}

void CreateHeaderTitleFont(HWND frame, HDC dc) {
    LOGFONTA logical{};
    GetObjectA(DialogFont(frame), sizeof logical, &logical);
    logical.lfWeight = kBoldWeight;
    zv::FontSpec spec;
    // Without specification 6001 the face stays the dialog font's and the size is 8 points; at 96
    // dpi that gives lfHeight -MulDiv(8, 96, 72) = -11.
    int size = 8;
    if (ReadFontSpec(kHeaderTitleFontSpec, &spec)) {
        CheckFontFace(spec.Face, WizardCharSet(), logical.lfFaceName);
        size = spec.Size;
    }
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    logical.lfHeight = -MulDiv(size, dpi, 72);
    if (WizardCharSet() == SHIFTJIS_CHARSET) logical.lfCharSet = SHIFTJIS_CHARSET;
    gHeaderTitleFont = CreateFontIndirectA(&logical);
    int height = logical.lfHeight;
    LOGFONTA made;
    // The created font's own height is preferred to the requested one; its magnitude is taken
    // because a negative height asks for the character height.
    if (gHeaderTitleFont && GetObjectA(gHeaderTitleFont, sizeof made, &made)) height = made.lfHeight;
    gHeaderTitleLineHeight = MulDiv(height < 0 ? -height : height, dpi, 72);
}

void DrawHeaderBitmap(HDC dc, const WizardDescription& d, int x, int y, int width, int height) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(memory, d.HeaderBitmap);
    HPALETTE oldPaint = nullptr, oldMemory = nullptr;
    // The palette is selected and realized in both DCs so the bitmap's colours map the same way;
    // the old palettes are restored afterwards in background mode.
    if (d.HeaderPalette) {
        oldPaint = SelectPalette(dc, d.HeaderPalette, FALSE);
        RealizePalette(dc);
        oldMemory = SelectPalette(memory, d.HeaderPalette, FALSE);
        RealizePalette(memory);
    }
    BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
    if (oldPaint || oldMemory) {
        SelectPalette(dc, oldPaint, TRUE);
        SelectPalette(memory, oldMemory, TRUE);
    }
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
}

} // namespace

void EraseFrameBackground(HWND frame, HDC dc, FrameState* state) {
    RECT client;
    GetClientRect(frame, &client);
    FillRect(dc, &client, ButtonFaceBrush());
    // On a side-image page the white band reaches down to the button line; on other pages it stops
    // at the header line.
    const int separator = OnSideImagePage(state) ? IDC_FRAME_BUTTON_LINE : IDC_FRAME_HEADER_LINE;
    RECT band = client;
    band.bottom = ControlTop(frame, separator);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &band, white);
}

void PaintHeaderStrip(HWND frame, FrameState* state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(frame, &paint);
    const COLORREF oldText = SetTextColor(dc, kBlack);
    const COLORREF oldBack = SetBkColor(dc, kWhite);
    const int oldMode = SetBkMode(dc, TRANSPARENT);

    // MapDialogRect converts left and right with the horizontal base unit and top with the
    // vertical one, so x14 and x7 are horizontal lengths and y28 is a vertical length.
    RECT offsets; // X14, Y28, X7 in dialog units
    offsets.left = 14;
    offsets.top = 28;
    offsets.right = 7;
    offsets.bottom = 0;
    MapDialogRect(frame, &offsets);
    const int x14 = offsets.left, y28 = offsets.top, x7 = offsets.right;
    RECT client;
    GetClientRect(frame, &client);
    // The strip ends one pixel above the header line.
    const int stripHeight = ControlTop(frame, IDC_FRAME_HEADER_LINE) - 1;
    const WizardDescription& d = state->Description;
    int imageLeft = client.right;
    if (d.HeaderBitmap) {
        BITMAP bitmap;
        GetObjectA(d.HeaderBitmap, sizeof bitmap, &bitmap);
        imageLeft = client.right - bitmap.bmWidth;
        // A bitmap shorter than the strip is centred in it: a 58-pixel strip and a 40-pixel bitmap
        // give top = 29 - 20 = 9. A taller bitmap starts at 0.
        const int top = bitmap.bmHeight < stripHeight ? stripHeight / 2 - bitmap.bmHeight / 2 : 0;
        DrawHeaderBitmap(dc, d, imageLeft, top, client.right, stripHeight);
    }
    // The font is made here because it needs the frame's dialog font and a DC for the dpi.
    if (!gHeaderTitleFont) CreateHeaderTitleFont(frame, dc);

    const PageEntry& entry = CurrentSlot(state)->Entry;
    if (entry.Title) {
        HGDIOBJ old = SelectObject(dc, gHeaderTitleFont);
        TextOutA(dc, x14, x7, entry.Title, HeaderTextLength(entry.Title));
        SelectObject(dc, old);
    }
    if (entry.Subtitle) {
        SetTextColor(dc, kBlack);
        HGDIOBJ old = SelectObject(dc, DialogFont(frame));
        // The subtitle box starts one title line below the title's top and words wrap inside it;
        // DT_NOCLIP lets text run past the box.
        RECT box = {y28, x7 + gHeaderTitleLineHeight, imageLeft - x7 + 20, stripHeight};
        DrawTextA(dc, entry.Subtitle, HeaderTextLength(entry.Subtitle), &box, DT_WORDBREAK | DT_NOCLIP);
        SelectObject(dc, old);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SetBkMode(dc, oldMode);
    EndPaint(frame, &paint);
}

void PlaceBrandControl(HWND frame) {
    HWND brand = GetDlgItem(frame, IDC_FRAME_BRAND);
    char text[kBrandTextSize];
    const int n = GetWindowTextA(brand, text, sizeof text);
    HDC dc = GetDC(frame);
    HFONT font = BrandFont(frame);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPointA(dc, text, n, &extent);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(frame, dc);
    const int top = ControlTop(frame, IDC_FRAME_BUTTON_LINE);
    // The control is sized to the text plus margins and centred on the button line, two pixels
    // higher. A 13-pixel text on a line at 300 gets top 300 - 2 - 6 = 292 and height 15.
    SetWindowPos(brand, nullptr, 0, top - 2 - extent.cy / 2, extent.cx + 5, extent.cy + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void DrawBrandControl(HWND frame, const DRAWITEMSTRUCT* item) {
    char text[kBrandTextSize];
    const int n = GetWindowTextA(item->hwndItem, text, sizeof text);
    HDC dc = item->hDC;
    HFONT font = BrandFont(frame);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // The control is drawn whole: button face behind an engraved text (a light copy one pixel down
    // and right under the shadow-coloured one).
    FillRect(dc, &item->rcItem, ButtonFaceBrush());
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    const COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    // The opaque first pass fills the background behind the light copy; the shadow copy is drawn
    // transparent so that the light one shows one pixel down and to the right.
    const int oldMode = SetBkMode(dc, OPAQUE);
    TextOutA(dc, 3, 1, text, n);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 2, 0, text, n);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldFont);
    // The brand font is made and deleted on each draw, as in PlaceBrandControl.
    DeleteObject(font);
}

void DeleteHeaderTitleFont() {
    if (gHeaderTitleFont) DeleteObject(gHeaderTitleFont);
    // The pointer is cleared so that a later paint makes a fresh title font.
    gHeaderTitleFont = nullptr;
}
