/*
 * Reads numbered texts from the unpacked language INI file named by gLanguageFilePath, or from the
 * executable's string table.
 */
#include "language_file.h"

#include <windows.h>

#include "blob_records.h"
#include "run_state.h"

bool LanguageFileLoaded() {
    return gLanguageFilePath[0] != 0;
}

std::uint32_t ReadLanguageText(const char* section, unsigned number, char* buffer, std::uint32_t size) {
    if (!LanguageFileLoaded()) return 0;
    char key[12];
    // The key is the number in decimal; 12 bytes hold ten digits and the terminator.
    wsprintfA(key, "%u", number);
    return GetPrivateProfileStringA(section, key, "", buffer, size, gLanguageFilePath);
}

std::uint32_t LoadBuiltinText(unsigned number, char* buffer, std::uint32_t size) {
    const int n = LoadStringA(gRunState.Module, number, buffer, static_cast<int>(size));
    if (n <= 0) buffer[0] = 0;
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}
