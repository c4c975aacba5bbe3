// Turning zvpack's inputs into the pieces of a package: each piece is one complete cabinet file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input_files.h"

namespace zvpack {

struct PieceOptions {
    std::string compress = "mszip";         // --compress none|mszip
    std::vector<std::string> cabinetPieces; // --piece FILE.cab: used as one piece each, unchanged
    std::vector<std::string> rawPieces;     // --raw-piece FILE: the same, unchecked (damaged packages)
    std::uint64_t maxPiece = 0;             // --max-piece: the largest piece made of inputs; 0 none
    InputOptions input;
};

// Fills `pieces` from the inputs (files and folders packed into cabinets: one, or as many as keep each
// within `maxPiece`, never a file across two), then the ready-made cabinets of --piece (each checked
// to be a complete stand-alone cabinet) and of --raw-piece. `storedNames` receives the names the input
// files are stored under. Prints `zvpack: <file>: <what went wrong>` and returns false on failure.
bool CollectPieces(const std::vector<std::string>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces,
                   std::vector<std::string>* storedNames = nullptr);

} // namespace zvpack
