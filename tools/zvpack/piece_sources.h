// Turning zvpack's inputs into the pieces of a package: each piece is one complete cabinet file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input_files.h"
#include "messages.h"

namespace zvpack {

struct PieceOptions {
    std::string compress = "mszip";         // --compress none|mszip
    std::vector<std::string> cabinetPieces; // --piece FILE.cab: used as one piece each, unchanged
    std::vector<std::string> rawPieces;     // --raw-piece FILE: the same, unchecked (damaged packages)
    std::uint64_t maxPiece = 0;             // --max-piece: the largest piece made of inputs; 0 none
    InputRules rules = InputRulesFromEnvironment(); // --exclude, SOURCE_DATE_EPOCH, the output, flattening
};

// What a command is told while the pieces are made, for its progress and listing.
struct PackingWatch {
    std::function<void(const std::vector<CabFileSpec>&)> collected; // the input files, read, before packing
    std::function<void(std::uint64_t)> encoded;                     // uncompressed bytes encoded so far
};

// Counts the input files and bytes as they are collected and encoded, and tells a WorkReport: each
// file with -v, and the progress line.
class PackingProgress {
  public:
    explicit PackingProgress(WorkReport& report) : report_(report) {}
    void Collected(const std::vector<CabFileSpec>& files);
    void Encoded(std::uint64_t bytes);
    PackingWatch Watch();
    unsigned Files() const { return static_cast<unsigned>(fileEnds_.size()); }
    std::uint64_t Bytes() const { return fileEnds_.empty() ? 0 : fileEnds_.back(); }

  private:
    WorkReport& report_;
    std::vector<std::uint64_t> fileEnds_; // where each file ends among the bytes to encode
};

// Fills `pieces` from the inputs (files and folders packed into cabinets: one, or as many as keep each
// within `maxPiece`, never a file across two), then the ready-made cabinets of --piece (each checked
// to be a complete stand-alone cabinet) and of --raw-piece. Prints `zvpack: <file>: <what went wrong>`
// and returns false on failure.
bool CollectPieces(const std::vector<InputSpec>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces, const PackingWatch& watch = {});

} // namespace zvpack
