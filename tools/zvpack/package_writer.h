// Writing a package: a copy of the stub, the length word, the scrambled header block and the pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_files.h"
#include "piece_sources.h"

namespace zvpack {

struct HeaderRecord {
    std::uint8_t tag;
    std::vector<std::uint8_t> payload; // tags with the high bit set: exactly one value byte
};

struct HeaderSpec {
    std::vector<HeaderRecord> records;     // written in this order
    bool crcTable = true;                  // write the CRC-32 table of the pieces
    bool integrityRecord = true;           // end the block with the CRC-32 of everything in front of it
    bool imageRecord = true;               // the writers put the stub image's CRC-32 in front of that
    std::optional<std::uint32_t> imageCrc; // the image record's value: set by the writers from the stub
    // Test hooks for damaged headers: the signature written in place of "SCG", and raw bytes
    // appended behind the records (before scrambling; the integrity record still comes last).
    std::string signature = "SCG";
    std::vector<std::uint8_t> rawTail;
};

// Adds a text record; false when the text is longer than a record can carry (65535 bytes).
bool AddTextRecord(HeaderSpec& spec, std::uint8_t tag, const std::string& text);
bool AddPayloadRecord(HeaderSpec& spec, std::uint8_t tag, const std::vector<std::uint8_t>& payload);
void AddByteRecord(HeaderSpec& spec, std::uint8_t tag, std::uint8_t value);

// What the header block says of a piece: its size and CRC-32 as it lies in the package.
struct PieceSummary {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// The decoded header block for these pieces.
std::vector<std::uint8_t> BuildHeaderBlockOfSummaries(const HeaderSpec& spec,
                                                      const std::vector<PieceSummary>& pieces);
std::vector<std::uint8_t> BuildHeaderBlock(const HeaderSpec& spec,
                                           const std::vector<std::vector<std::uint8_t>>& pieces);

// The whole package file: stub, length word, scrambled header block, pieces.
std::vector<std::uint8_t> BuildPackage(const std::vector<std::uint8_t>& stub, const HeaderSpec& spec,
                                       const std::vector<std::vector<std::uint8_t>>& pieces);

// Writes a package file piece by piece: the stub, room for the length word and the header block, then
// each piece streamed in behind (enciphered with the piece key when one is given, its CRC-32 taken of
// the bytes as written), and at last the header block. The room is made for `expectedPieces`; when more
// pieces come, the pieces are moved back to make room. Written to a temporary file beside the output and
// renamed into place by Finish (see SafeOutput); nothing is left behind on failure.
class PackageFileWriter final : public PieceStore {
  public:
    PackageFileWriter(const HeaderSpec& spec, std::vector<std::uint8_t> key)
        : spec_(spec), key_(std::move(key)) {}
    bool Open(const std::string& path, const std::vector<std::uint8_t>& stub, std::size_t expectedPieces);

    bool StartPiece() override;
    std::uint64_t PieceSize() const override { return out_.Size() - pieceStart_; }
    bool DropPiece() override;
    bool EndPiece() override;
    bool Begin(std::size_t headSize) override;
    bool Data(const std::uint8_t* bytes, std::size_t size) override;
    bool Head(const std::vector<std::uint8_t>& head) override;

    const std::vector<PieceSummary>& Pieces() const { return pieces_; }
    std::uint64_t Stub() const { return headerAt_; }
    // The length word and the header block as they will be written.
    std::uint64_t HeaderSize() const;
    std::uint64_t Size() const { return out_.Size(); }
    // Writes the header block for the pieces written and renames the file into place.
    bool Finish();

  private:
    // The piece's bytes from `at` on, enciphered at their place in the piece when there is a key.
    const std::uint8_t* Prepared(const std::uint8_t* bytes, std::size_t size, std::uint64_t at);
    bool MovePieces(std::uint64_t from, std::uint64_t to);

    HeaderSpec spec_; // a copy: Open adds the stub image's CRC-32
    std::vector<std::uint8_t> key_;
    SafeOutput out_;
    std::uint64_t headerAt_ = 0; // where the length word goes
    std::uint64_t piecesAt_ = 0; // where the first piece begins
    std::uint64_t pieceStart_ = 0;
    std::uint64_t headSize_ = 0; // the room kept for the cabinet's head
    std::uint32_t dataCrc_ = 0;  // of the piece's bytes behind that room
    std::uint32_t crc_ = 0;      // of the whole piece, once its head is written
    std::vector<PieceSummary> pieces_;
    std::vector<std::uint8_t> scratch_;
};

// CRC-32 (reflected, polynomial 0xEDB88320) of a piece, as the header's CRC table stores it.
std::uint32_t PieceCrc32(const std::uint8_t* data, std::size_t size);
inline std::uint32_t PieceCrc32(const std::vector<std::uint8_t>& piece) {
    return PieceCrc32(piece.data(), piece.size());
}

} // namespace zvpack
