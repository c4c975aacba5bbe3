// A formatter that never trusts the text it fills: message and page texts may come from a package's
// language file, so a conversion there must not make the program read arguments it was not given.
// Portable, so that host tests run it unchanged.
#pragma once
#include <cstdint>

// Fills `format` into `output` (size bytes, cut to fit). Every conversion ("%s", "%.2f", "%d" ...)
// takes the next of the `count` texts in `arguments` and writes it as it stands; a conversion beyond
// them writes nothing, and "%%" writes one percent sign.
void FillText(char* output, std::uint32_t size, const char* format, const char* const* arguments,
              unsigned count);
