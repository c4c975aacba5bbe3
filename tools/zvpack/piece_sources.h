// Turning zvpack's inputs into the pieces of a package: each piece is one complete cabinet file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cab_stream_writer.h"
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
    // The input files, found, before packing; false stops (the watcher has told why).
    std::function<bool(const std::vector<CabFileSpec>&)> collected;
    std::function<void(std::uint64_t)> encoded; // uncompressed bytes encoded so far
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
    // The bytes of the files collected (the uncompressed input).
    std::uint64_t Bytes() const { return fileEnds_.empty() ? 0 : fileEnds_.back(); }

  private:
    WorkReport& report_;
    std::vector<std::uint64_t> fileEnds_; // where each file ends among the bytes to encode
};

// Where the pieces go as they are made: each piece is started, streamed in as one cabinet (the store is
// that cabinet's sink), and then ended, or dropped when it was a trial that came out too large.
class PieceStore : public CabinetSink {
  public:
    virtual bool StartPiece() = 0;
    virtual std::uint64_t PieceSize() const = 0; // of the piece being made
    virtual bool DropPiece() = 0;
    virtual bool EndPiece() = 0;
};

// A store that keeps each piece in memory.
class MemoryPieceStore final : public PieceStore {
  public:
    explicit MemoryPieceStore(std::vector<std::vector<std::uint8_t>>& pieces) : pieces_(pieces) {}
    bool StartPiece() override;
    std::uint64_t PieceSize() const override { return piece_.bytes.size(); }
    bool DropPiece() override;
    bool EndPiece() override;
    bool Begin(std::size_t headSize) override { return piece_.Begin(headSize); }
    bool Data(const std::uint8_t* bytes, std::size_t size) override { return piece_.Data(bytes, size); }
    bool Head(const std::vector<std::uint8_t>& head) override { return piece_.Head(head); }

  private:
    std::vector<std::vector<std::uint8_t>>& pieces_;
    MemoryCabinetSink piece_;
};

// Makes the pieces from the inputs into `store` (files and folders packed into cabinets: one, or as
// many as keep each within `maxPiece`, never a file across two; the files are read as they are packed),
// then the ready-made cabinets of --piece (each checked to be a complete stand-alone cabinet) and of
// --raw-piece. `listedBytes` is set to the sizes of every file the pieces list. Prints
// `zvpack: <file>: <what went wrong>` and returns false on failure.
bool CollectPieces(const std::vector<InputSpec>& inputs, const PieceOptions& options, PieceStore& store,
                   std::uint64_t& listedBytes, const PackingWatch& watch = {});
// The same into memory.
bool CollectPieces(const std::vector<InputSpec>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces, const PackingWatch& watch = {});

// How many pieces CollectPieces makes when no --max-piece asks for more.
std::size_t PlainPieceCount(const std::vector<InputSpec>& inputs, const PieceOptions& options);

} // namespace zvpack
