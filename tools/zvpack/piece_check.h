// Whether a ready-made cabinet can be a piece of a package: the stub extracts every piece as a cabinet
// of its own, so a piece must be one complete cabinet that decodes by itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

// Empty when `cabinet` is a complete stand-alone cabinet whose files all decode; otherwise why not
// (no cabinet header, a member of a set of cabinets, a file continued from or into another cabinet,
// or the reader's fault while decoding).
std::string StandAloneCabinetProblem(const std::vector<std::uint8_t>& cabinet);

} // namespace zvpack
