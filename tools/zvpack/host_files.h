// Small file helpers for zvpack. Errors are reported once, where they are found:
// `zvpack: <file>: <what went wrong>`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

// Prints `zvpack: <subject>: <what>` to stderr.
void ReportError(const std::string& subject, const std::string& what);
// Prints `zvpack: <subject>: <what>: <system error text for errno>` to stderr.
void ReportSystemError(const std::string& subject, const std::string& what);

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data);

} // namespace zvpack
