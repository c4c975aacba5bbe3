/*
 * Reads the texts the user sees, either from the unpacked language file through the profile
 * functions or from the executable's string table. An empty gLanguageFilePath means there is no
 * language file, and each lookup checks it again.
 */
#include "texts.h"

#include <windows.h>

#include "run_state.h"

char gLanguageFilePath[zv::kPathBufferSize];

bool LanguageFileLoaded() {
    return gLanguageFilePath[0] != 0;
}

std::uint32_t ReadLanguageText(const char* section, unsigned number, char* buffer, std::uint32_t size) {
    if (!LanguageFileLoaded()) return 0;
    char key[12];
    // Keys are decimal numbers, so number 1203 reads key "1203".
    wsprintfA(key, "%u", number);
    return GetPrivateProfileStringA(section, key, "", buffer, size, gLanguageFilePath);
}

std::uint32_t LoadBuiltinText(unsigned number, char* buffer, std::uint32_t size) {
    const int n = LoadStringA(gRunState.Module, number, buffer, static_cast<int>(size));
    // LoadStringA returns 0 for an unknown number; the buffer is emptied so that callers always
    // get a terminated text.
    if (n <= 0) buffer[0] = 0;
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

std::uint32_t LoadMessageText(unsigned number, char* buffer, std::uint32_t size) {
    if (LanguageFileLoaded()) return ReadLanguageText(kStringsSection, number, buffer, size);
    return LoadBuiltinText(number, buffer, size);
}

std::uint32_t LoadTextOrBuiltin(const char* section, unsigned key, unsigned builtinNumber, char* buffer,
                                std::uint32_t size) {
    const std::uint32_t n = ReadLanguageText(section, key, buffer, size);
    // An empty value from the language file counts as missing, so the built-in text is used
    // instead.
    return n ? n : LoadBuiltinText(builtinNumber, buffer, size);
}
