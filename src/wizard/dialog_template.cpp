#include "dialog_template.h"

#include "template_font.h"
#include "texts.h"

namespace {

constexpr LCID kJapaneseLocale = 1041;
constexpr unsigned kSpecTextSize = 50;
constexpr std::int16_t kDefaultPoints = 8;
constexpr char kShellDialogFace[] = "MS SHELL DLG";
constexpr char kLastResortFace[] = "System";

struct FaceSearch {
    const char* Requested;
    char Kept[zv::kFontFaceSize];
};

int CALLBACK KeepFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM parameter) {
    auto* search = reinterpret_cast<FaceSearch*>(parameter);
    if (!search->Kept[0] || lstrcmpiA(font->lfFaceName, search->Requested) == 0)
        lstrcpynA(search->Kept, font->lfFaceName, sizeof search->Kept);
    return 1; // the whole enumeration: a later exact match replaces the first face kept
}

// The face of a stock font, or false when it or its description is missing.
bool StockFontFace(int object, char* out) {
    HGDIOBJ font = GetStockObject(object);
    LOGFONTA logical;
    if (!font || GetObjectA(font, sizeof logical, &logical) != sizeof logical) return false;
    lstrcpynA(out, logical.lfFaceName, zv::kFontFaceSize);
    return true;
}

// The dialog font of specification 6002, its face checked against the installed fonts. Neither the
// language file nor the fonts change during a run, and the check enumerates fonts (slow under some
// systems), so it is made once, for the first dialog.
struct DialogFont {
    std::uint16_t Face[zv::kMaxFaceUnits];
    unsigned Units; // 0: no specification
    BYTE CharSet;
    std::int16_t Size;
};

const DialogFont* TheDialogFont() {
    static DialogFont font; // made once its character set is set
    if (!font.CharSet) {
        font.CharSet = WizardCharSet();
        zv::FontSpec spec;
        if (ReadFontSpec(kDialogFontSpec, &spec)) {
            font.Size = spec.Size;
            char face[zv::kFontFaceSize];
            CheckFontFace(spec.Face, font.CharSet, face);
            const int units = MultiByteToWideChar(CP_ACP, 0, face, -1, reinterpret_cast<WCHAR*>(font.Face),
                                                  zv::kMaxFaceUnits);
            font.Units = units > 0 ? static_cast<unsigned>(units) : 0;
        }
    }
    return font.Units ? &font : nullptr;
}

} // namespace

BYTE WizardCharSet() {
    return GetSystemDefaultLCID() == kJapaneseLocale ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
}

bool IsSystemLeadByte(unsigned char c) {
    return IsDBCSLeadByte(c) != FALSE;
}

unsigned ReadFontSpecText(unsigned number, char* text, unsigned size) {
    return LoadTextOrBuiltin("Fonts", number, number, text, size);
}

bool ReadFontSpec(unsigned number, zv::FontSpec* spec) {
    char text[kSpecTextSize];
    if (!ReadFontSpecText(number, text, sizeof text)) return false;
    zv::ParseFontSpec(text, kDefaultPoints, IsSystemLeadByte, spec);
    if (!spec->Face[0]) lstrcpynA(spec->Face, kShellDialogFace, sizeof spec->Face);
    return true;
}

void CheckFontFace(const char* face, BYTE charSet, char* out) {
    FaceSearch search{};
    char requested[zv::kFontFaceSize];
    zv::CopyTextCut(requested, sizeof requested, face, IsSystemLeadByte);
    search.Requested = requested;
    LOGFONTA logical{};
    logical.lfCharSet = charSet;
    lstrcpynA(logical.lfFaceName, requested, sizeof logical.lfFaceName);
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &logical, KeepFace, reinterpret_cast<LPARAM>(&search), 0);
    ReleaseDC(nullptr, screen);
    if (search.Kept[0]) {
        lstrcpynA(out, search.Kept, zv::kFontFaceSize);
        return;
    }
    if (!StockFontFace(DEFAULT_GUI_FONT, out) && !StockFontFace(SYSTEM_FONT, out))
        lstrcpynA(out, kLastResortFace, zv::kFontFaceSize);
}

HWND CreateDialogFromTemplate(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC procedure,
                              LPARAM parameter) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, name, reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!found) return nullptr;
    const DWORD size = SizeofResource(self, found);
    const void* resource = LockResource(LoadResource(self, found));
    if (!resource || !size) return nullptr;
    // A zero-filled copy with spare room for a longer font block; released once the dialog exists
    // (the dialog manager keeps no reference to it).
    auto* bytes = static_cast<std::uint8_t*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size + zv::kTemplateSpareBytes));
    if (!bytes) return nullptr;
    CopyMemory(bytes, resource, size);
    zv::DialogTemplateBuffer buffer{bytes, size, size + zv::kTemplateSpareBytes};

    if (const DialogFont* font = TheDialogFont())
        zv::RewriteTemplateFont(&buffer, font->Face, font->Units, font->CharSet, font->Size);
    HWND window = CreateDialogIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATEA>(bytes), parent,
                                             procedure, parameter);
    HeapFree(GetProcessHeap(), 0, bytes);
    return window;
}

void HandleNextMessage(HWND dialog) {
    MSG message;
    // Waiting instead of looking again at once keeps the processor free while the user decides.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        WaitMessage();
        return;
    }
    if (IsDialogMessageA(dialog, &message)) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}
