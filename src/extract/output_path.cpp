#include "output_path.h"

#include "destination_path.h"
#include "file_routines.h"
#include "status_codes.h"
#include "stored_name.h"
#include "utf8_text.h"

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide characters are UTF-16 units");

char16_t* Units(wchar_t* text) {
    return reinterpret_cast<char16_t*>(text);
}

// Spells `name` in the ANSI code page into `ansi` (kPathBufferSize bytes). True only when every
// character has a spelling of its own there: no default character and no best-fit stand-in (e for
// é, a plain letter for a full-width one), which the way back to UTF-16 would not give again. The
// check does not rely on WC_NO_BEST_FIT_CHARS, which Windows 9x does not know. `ansi` holds a
// rendering for messages even when false is returned.
bool SpellInAnsi(const wchar_t* name, char* ansi) {
    BOOL usedDefault = FALSE;
    if (!WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, zv::kPathBufferSize, nullptr, &usedDefault)) {
        ansi[0] = 0;
        return false;
    }
    wchar_t back[zv::kPathBufferSize];
    if (usedDefault || !MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, zv::kPathBufferSize)) return false;
    for (int i = 0;; ++i) {
        if (back[i] != name[i]) return false;
        if (!name[i]) return true;
    }
}

} // namespace

int OutputPathFor(OutputPath& output, const char* folder, const char* storedName, bool flaggedUtf8) {
    output.unicode = nullptr;
    char ansiName[zv::kPathBufferSize];
    if (flaggedUtf8) {
        wchar_t name[zv::kPathBufferSize];
        const int units = zv::DecodeUtf8(storedName, lstrlenA(storedName), Units(name), zv::kPathBufferSize);
        if (units == zv::UTF8_NO_ROOM) return zv::RUN_PATH_TOO_LONG;
        // The rules of stored names are applied to the UTF-8 bytes: each byte of a character past ASCII
        // is 0x80 or more, so none passes for a separator, a dot, a blank or a reserved character, and
        // the verdict is the one the decoded name gets.
        if (units < 0 || zv::JudgeStoredName(storedName, zv::NextByte) != zv::STORED_NAME_SAFE)
            return zv::RUN_CORRUPT_CABINET;
        if (const UnicodeFileFunctions* unicode = UnicodeFiles()) {
            if (!WideDestinationPathFor(*unicode, output.wide, folder, name)) return zv::RUN_PATH_TOO_LONG;
            if (!WideCharToMultiByte(CP_ACP, 0, output.wide, -1, output.text, zv::kPathBufferSize, nullptr,
                                     nullptr))
                output.text[0] = 0;
            output.unicode = unicode;
            return zv::RUN_OK;
        }
        if (!SpellInAnsi(name, ansiName)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            ShowFileFailure(ansiName);
            return zv::RUN_CANNOT_WRITE_FILE;
        }
        storedName = ansiName;
    }
    if (!StoredNameIsSafe(storedName)) return zv::RUN_CORRUPT_CABINET;
    if (!DestinationPathFor(output.text, folder, storedName)) return zv::RUN_PATH_TOO_LONG;
    return zv::RUN_OK;
}

DWORD OutputAttributes(const OutputPath& path) {
    return path.unicode ? path.unicode->GetFileAttributes(path.wide) : GetFileAttributesA(path.text);
}

void SetOutputAttributes(const OutputPath& path, DWORD attributes) {
    if (path.unicode)
        path.unicode->SetFileAttributes(path.wide, attributes);
    else
        SetFileAttributesA(path.text, attributes);
}

int OpenOutputFile(OutputPath& path, int flags) {
    return path.unicode ? FileOpenWide(*path.unicode, path.wide, flags, path.text)
                        : FileOpen(path.text, flags, FILE_PERMISSION_READ_WRITE);
}
