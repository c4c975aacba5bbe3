// UTF-8 text as Windows wants it: UTF-16 code units, and whether bytes are UTF-8 at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

// UTF-8 to UTF-16 code units, with a terminating zero; false for bytes that are not UTF-8.
bool Utf16Of(const std::string& text, std::vector<std::uint16_t>& out);

// True when the text has bytes outside ASCII and all of it is UTF-8: a name to store with the
// cabinet's UTF-8 flag.
bool IsNonAsciiUtf8(const std::string& text);

} // namespace zvpack
