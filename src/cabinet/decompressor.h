// The decompressor interface: how a folder's compression type word selects a codec, the contract every
// codec offers (create, decompress, reset, destroy), and the reader-side steps that create, reset, use
// and destroy the codec and turn its results into reader errors.
#pragma once
#include <cstdint>

#include "cabinet_common.h"

// A folder's compression type word (cabinet_layout.h) selects its codec. Whole words are compared:
// folders whose words differ anywhere need different codecs.

// Codec results.
enum CodecResult : std::int32_t {
    CODEC_OK = 0,
    CODEC_NO_MEMORY = 1,     // the allocation callback failed
    CODEC_BAD_HANDLE = 2,    // the handle's tag is not this codec's
    CODEC_BAD_SIZE = 3,      // input, or requested output, larger than the codec accepts
    CODEC_BAD_DATA = 4,      // the data block does not decode
    CODEC_BAD_PARAMETER = 5, // a creation parameter is out of range
};

// The reader asks every codec for the largest block a cabinet can hold.
constexpr std::uint32_t CODEC_MAX_BLOCK = CAB_MAX_BLOCK_SIZE;

// Creation parameters of Quantum and LZX. Quantum: window bits and the reader's processor kind;
// LZX: window size in bytes and an unused word.
struct CodecParameter {
    std::uint32_t first;
    std::uint32_t second;
};

// One codec's operations. `create` with `handle` null is a size query: it adjusts *maxBlock, stores the
// compressed buffer size and allocates nothing. `decompress` writes into the reader's uncompressed
// buffer and stores the number of bytes produced in *outSize.
struct CodecOps {
    CodecResult (*create)(std::uint32_t* maxBlock, const CodecParameter& parameter, CabinetAllocate allocate,
                          CabinetRelease release, std::uint32_t* compressedSize, void** handle);
    CodecResult (*decompress)(void* handle, const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                              std::uint32_t* outSize);
    CodecResult (*reset)(void* handle);
    CodecResult (*destroy)(void* handle);
};

// The reader-side codec state, part of the reader context. A zero-filled record with type 15 is the
// state of a reader that has no codec yet.
struct Decompressor {
    std::uint16_t type;  // CompressionType of the live codec; 15 when there is none
    const CodecOps* ops; // null for stored and for none
    void* handle;
    std::uint32_t maxBlock;
    std::uint8_t* compressed; // one data block's payload (both parts of a split block)
    std::uint32_t compressedSize;
    // The decoded block, and for MSZIP the history: never moved while the codec lives.
    std::uint8_t* uncompressed;
};

// Memory and processor kind the reader hands to its codecs.
struct CodecEnvironment {
    CabinetAllocate allocate;
    CabinetRelease release;
    std::int32_t processorKind;
};

// The reader's steps. Each returns CAB_ERR_NONE or the reader error to record.
// SelectDecompressor keeps the codec when the word is unchanged (a folder continued in the next
// cabinet keeps its history); otherwise it destroys the codec and creates the new word's. After a
// failure the state is consistent: buffers released, type 15.
CabinetErrorCode SelectDecompressor(Decompressor& d, std::uint16_t type, const CodecEnvironment& env);
CabinetErrorCode DestroyDecompressor(Decompressor& d, const CodecEnvironment& env);
CabinetErrorCode ResetDecompressor(Decompressor& d);
// Decodes `payloadSize` bytes of d.compressed into d.uncompressed; `uncompressedSize` is the block's
// field, asked of Quantum and LZX and compared with what every method produced.
CabinetErrorCode DecompressDataBlock(Decompressor& d, std::uint32_t payloadSize,
                                     std::uint16_t uncompressedSize);
