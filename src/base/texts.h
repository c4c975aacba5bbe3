// Texts the user sees: the package's language file (an INI file of numbered keys, unpacked from the
// header at start-up) or the executable's built-in string table. Each caller takes a text by one of
// two rules:
//  - LoadMessageText: with a language file its [Strings] key, even when missing or empty; without
//    one the built-in text of the same number;
//  - LoadTextOrBuiltin: the language file's key when it gives a non-empty text, else a built-in one.
// A control's text that only a present key replaces reads the key with ReadLanguageText itself.
#pragma once
#include <cstdint>

#include "header_layout.h"

// The section of the numbered messages and their captions.
inline constexpr char kStringsSection[] = "Strings";

// The unpacked language file's path; empty when no language file is loaded.
extern char gLanguageFilePath[zv::kPathBufferSize];

// True when the package's language file was unpacked.
bool LanguageFileLoaded();
// Copies key `number` of `section` into `buffer` (size bytes): the number of characters copied. 0
// without touching the buffer when no language file is loaded; a missing key gives an empty text.
std::uint32_t ReadLanguageText(const char* section, unsigned number, char* buffer, std::uint32_t size);
// Copies built-in text `number` of the executable's string table; an unknown number gives "".
std::uint32_t LoadBuiltinText(unsigned number, char* buffer, std::uint32_t size);

// Message text `number`: [Strings] of the language file when one is loaded (a missing key gives an
// empty text), else the built-in text. Returns the number of characters copied.
std::uint32_t LoadMessageText(unsigned number, char* buffer, std::uint32_t size);
// Key `key` of `section` when the language file gives a non-empty text for it, else built-in text
// `builtinNumber`. Returns the number of characters copied.
std::uint32_t LoadTextOrBuiltin(const char* section, unsigned key, unsigned builtinNumber, char* buffer,
                                std::uint32_t size);
