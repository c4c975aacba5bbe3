// UTF-8 text as Windows wants it: UTF-16 code units, and whether bytes are UTF-8 at all; and stored
// names as the host wants them, in UTF-8.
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

// Windows-1252 text as UTF-8: the names a cabinet stores without its UTF-8 flag are in the ANSI code
// page of the machine that made it, which for the packagers this tool meets is Windows-1252.
std::string Utf8OfWindows1252(const std::string& text);

// A stored name as the host writes and shows it (UTF-8): a name flagged UTF-8 as it stands, false
// when it is not strictly UTF-8 (overlong forms, surrogates, cut sequences); any other name from
// Windows-1252.
bool StoredNameAsUtf8(const std::string& name, bool flaggedUtf8, std::string& out);

} // namespace zvpack
