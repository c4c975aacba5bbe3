// The host-side Microsoft Cabinet writer: builds cabinets (or spanning cabinet sets) in memory.
//
// zvpack packs its pieces with it, and the tests use it to make fixtures for the reader: stored and
// MSZIP folders, several folders, names with folder parts, dates, times and attributes, optional
// reserve areas, data-block checksums, and sets whose folders, files and data blocks continue from one
// cabinet into the next. Faults are made by patching the bytes afterwards; the layout record of each
// cabinet says where its parts lie, and RecomputeDataBlockChecksum repairs a patched block's checksum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cab_method.h"
#include "cabinet_layout.h"
#include "dos_time.h"

namespace zvpack {

struct CabFileSpec {
    std::string name; // stored as given: 8-bit text, folder parts separated by '\', at most 255 bytes
    std::vector<std::uint8_t> data;
    // When set, the bytes are not in `data` but read from this file, `sourceSize` of them, as the
    // cabinet is written (only by the streaming writer: cab_stream_writer.h).
    std::string source;
    std::uint64_t sourceSize = 0;
    std::uint16_t date = DosDate(2024, 1, 1);
    std::uint16_t time = DosTime(12, 0, 0);
    std::uint16_t attributes = CAB_ATTRIBUTE_ARCHIVE;
    std::uint64_t Size() const { return source.empty() ? data.size() : sourceSize; }
};

struct CabFolderSpec {
    CabCompression compression = CabCompression::Mszip;
    unsigned windowBits = 21;                // LZX and Quantum: 2^windowBits bytes of window
    EncoderLevel level = EncoderLevel::Fast; // LZX and Quantum: search effort
    // When set, this word is written as the folder's compression type instead of the method's own
    // (0 or 1); the blocks are still encoded with `compression`. For faults such as unknown methods.
    std::optional<std::uint16_t> typeWord;
    std::vector<CabFileSpec> files; // their bytes follow one another in the folder, in this order
};

struct CabWriterOptions {
    std::uint16_t setId = 0;
    std::uint16_t firstIndex = 0; // index of the first cabinet within its set

    // Reserve areas. The reserve flag (header flag bit 2) and the four size bytes are written when
    // `reserveFlag` is set or any size is not 0. Reserve areas are filled with `reserveFill`.
    bool reserveFlag = false;
    std::uint16_t headerReserve = 0;
    std::uint8_t folderReserve = 0;
    std::uint8_t dataReserve = 0;
    std::uint8_t reserveFill = 0;

    bool checksums = true; // data-block checksums; false writes 0 (none)

    int mszipLevel = 0; // zlib level 1-9 for MSZIP folders; 0: by the folder's level (MakeFolderEncoder)
    std::uint32_t blockSize = CAB_MAX_BLOCK_SIZE; // 1..32768; MSZIP blocks refer back only after full blocks

    // Spanning sets. A new cabinet is begun when the next part would make the current one larger than
    // `maxCabinetSize` (0: no limit), or when the data-block payload bytes written so far in the set
    // reach the next of `splitPoints` (ascending offsets into the set's sequence of payload bytes).
    // A block may be split once between two cabinets. Every cabinet but the last ends inside a block:
    // where it would end between two blocks, the last block's final payload byte moves on to the next
    // cabinet, so that each cabinet hands a folder on (extractors find the next cabinet that way).
    // A folder that runs into the next cabinet ends with the last file that continues there; later
    // files of the same folder start a new folder.
    std::uint32_t maxCabinetSize = 0;
    std::vector<std::uint64_t> splitPoints;
    // Names written as previous/next cabinet and disk names; missing ones default to
    // "disk<N>.cab" (N = index in the set + 1) and "Disk <N>".
    std::vector<std::string> cabinetNames;
    std::vector<std::string> diskNames;

    // Called after each data block is encoded, with the uncompressed bytes encoded so far (progress).
    std::function<void(std::uint64_t)> onBlock;
};

// Where the parts of one written cabinet lie (byte offsets from its start), for tests that patch bytes.
struct CabinetLayout {
    std::uint32_t firstFolderEntry = 0;
    std::vector<std::uint32_t> fileEntries;
    std::vector<std::uint32_t> dataBlocks; // data block headers, in order, over all folders
    std::uint8_t dataReserve = 0;          // data reserve size the blocks were written with
};

struct CabinetSet {
    std::vector<std::string> names; // the name each cabinet is known by in the set
    std::vector<std::vector<std::uint8_t>> cabinets;
    std::vector<CabinetLayout> layouts;
};

// Why a cabinet cannot hold this many folders or files (each count must stay below the folder indexes
// that mark continued files), with the counts and the limit; empty when both fit.
std::string EntryCountProblem(std::size_t folders, std::size_t files);

// Writes the folders into one cabinet, or a set when the options ask for splits. Returns false and a
// one-line reason (e.g. "file name longer than 255 bytes: ...") when the input cannot be written.
bool WriteCabinetSet(const std::vector<CabFolderSpec>& folders, const CabWriterOptions& options,
                     CabinetSet& out, std::string& error);

// Convenience for tests: one cabinet (the first of the set); empty when writing failed.
std::vector<std::uint8_t> MakeCabinet(const std::vector<CabFolderSpec>& folders,
                                      const CabWriterOptions& options = {});

// Checksum of a data block whose header begins at `blockOffset` (CabinetChecksum over the payload, then
// over the header from its payload size field through the data reserve).
std::uint32_t DataBlockChecksum(const std::uint8_t* cabinet, std::size_t size, std::size_t blockOffset,
                                std::uint8_t dataReserve);
// Writes the block's checksum field with DataBlockChecksum (after a test patched the block).
void RecomputeDataBlockChecksum(std::vector<std::uint8_t>& cabinet, std::size_t blockOffset,
                                std::uint8_t dataReserve);

} // namespace zvpack
