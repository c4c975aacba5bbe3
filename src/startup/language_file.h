// Texts: the package's language file (an INI file of numbered keys) and the built-in string table.
#pragma once
#include <cstdint>

// True when the package's language file was unpacked.
bool LanguageFileLoaded();
// Copies key `number` of `section` into `buffer` (size bytes): the number of characters copied. 0
// without touching the buffer when no language file is loaded; a missing key gives an empty text.
std::uint32_t ReadLanguageText(const char* section, unsigned number, char* buffer, std::uint32_t size);
// Copies built-in text `number` of the executable's string table; an unknown number gives "".
std::uint32_t LoadBuiltinText(unsigned number, char* buffer, std::uint32_t size);
