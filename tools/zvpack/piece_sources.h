// Turning zvpack's inputs into the pieces of a package: each piece is one complete cabinet file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

struct PieceOptions {
    std::string compress = "mszip";         // --compress none|mszip
    std::vector<std::string> cabinetPieces; // --piece FILE.cab: used as one piece each, unchanged
};

// Fills `pieces` from the inputs (files and folders packed into one cabinet) and the ready-made
// cabinets of --piece. Prints `zvpack: <file>: <what went wrong>` and returns false on failure.
bool CollectPieces(const std::vector<std::string>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces);

} // namespace zvpack
