// Whole files in and out of memory. Faults are printed as `zvpack: <file>: <what went wrong>`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data);

} // namespace zvpack
