// The texts of the extraction's messages: a numbered text from the language file or the built-in
// string table, and a formatter that never trusts the text it fills.
#pragma once
#include <cstdint>

// Text `number`: the language file's [Strings] key when a language file is loaded (a missing key
// gives an empty text), else the built-in text. Returns the number of characters copied.
std::uint32_t LoadMessageText(unsigned number, char* buffer, std::uint32_t size);

// Fills `format` into `output` (size bytes, cut to fit). Every conversion ("%s", "%.2f", "%d" ...)
// takes the next of the `count` texts in `arguments` and writes it as it stands; a conversion beyond
// them writes nothing, and "%%" writes one percent sign. A language file's text thus cannot make the
// program read arguments it was not given.
void FillText(char* output, std::uint32_t size, const char* format, const char* const* arguments,
              unsigned count);
