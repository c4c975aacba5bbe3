/*
 * Maps a folder's compression type word to a codec's operations and drives that codec for the
 * reader. SelectDecompressor destroys the live codec and calls CreateDecompressor. That first asks
 * the codec's create for sizes with a null handle, then allocates the compressed and uncompressed
 * block buffers through the environment, then creates the codec for real. DecompressDataBlock
 * decodes one payload from d.compressed into d.uncompressed. Every step shares the Decompressor
 * record and turns codec results into reader error codes.
 */
#include "decompressor.h"

#include "lzx_decoder.h"
#include "mszip_decoder.h"
#include "quantum_decoder.h"

namespace {

// The compressed buffer of a stored folder holds one block's bytes as they are.
constexpr std::uint32_t kStoredCompressedSize = CODEC_MAX_BLOCK;

// Adapts MszipCreate, which takes no creation parameter, to the CodecOps signature; the parameter
// is dropped.
CodecResult MszipCreateOp(std::uint32_t* maxBlock, const CodecParameter&, CabinetAllocate allocate,
                          CabinetRelease release, std::uint32_t* compressedSize, void** handle) {
    return MszipCreate(maxBlock, allocate, release, compressedSize, handle);
}

constexpr CodecOps kMszipOps = {MszipCreateOp, MszipDecompress, MszipReset, MszipDestroy};

constexpr CodecOps kQuantumOps = {QuantumCreate, QuantumDecompress, QuantumReset, QuantumDestroy};

constexpr CodecOps kLzxOps = {LzxCreate, LzxDecompress, LzxReset, LzxDestroy};

// Codecs by method. Stored needs no codec of its own.
constexpr const CodecOps* kCodecs[4] = {nullptr, &kMszipOps, &kQuantumOps, &kLzxOps};

// True only for the three methods that have a codec table of their own; stored and none are
// handled without one.
bool IsCodecMethod(std::uint16_t method) {
    return method >= CODEC_METHOD_MSZIP && method <= CODEC_METHOD_LZX;
}

// Quantum gets its window bits and the processor kind. LZX and MSZIP get the window in bytes, e.g.
// 15 bits gives {32768, 0}.
CodecParameter ParameterFor(std::uint16_t type, std::int32_t processorKind) {
    const std::uint32_t bits = CompressionWindowBits(type);
    if (CompressionMethodOf(type) == CODEC_METHOD_QUANTUM)
        return {bits, static_cast<std::uint32_t>(processorKind)};
    return {1u << bits, 0};
}

// Nulls the pointers and the size after releasing, so a second call, or a later
// DestroyDecompressor, releases nothing twice.
void ReleaseBuffers(Decompressor& d, const CodecEnvironment& env) {
    if (d.compressed) env.release(d.compressed);
    if (d.uncompressed) env.release(d.uncompressed);
    d.compressed = nullptr;
    d.uncompressed = nullptr;
    d.compressedSize = 0;
}

// maxBlock starts at the largest block so the size query can only clamp it. The query passes null
// allocate, release and handle, so nothing is allocated before the buffers are sized.
CabinetErrorCode CreateDecompressor(Decompressor& d, const CodecEnvironment& env) {
    const std::uint16_t method = CompressionMethodOf(d.type);
    CabinetErrorCode error = CAB_ERR_NONE;
    d.maxBlock = CODEC_MAX_BLOCK;
    d.ops = nullptr;
    d.handle = nullptr;
    const CodecParameter parameter = ParameterFor(d.type, env.processorKind);

    // No buffers and no codec: the state of a reader that has none yet.
    if (method == CODEC_METHOD_NONE) return CAB_ERR_NONE;
    if (method == CODEC_METHOD_STORED) {
        d.compressedSize = kStoredCompressedSize;
    } else if (!IsCodecMethod(method)) {
        error = CAB_ERR_METHOD;
    } else if (!kCodecs[method] || kCodecs[method]->create(&d.maxBlock, parameter, nullptr, nullptr,
                                                           &d.compressedSize, nullptr)) {
        error = CAB_ERR_DECODE;
    }
    if (error == CAB_ERR_NONE) {
        d.compressed = static_cast<std::uint8_t*>(env.allocate(d.compressedSize));
        // The uncompressed buffer is tried only when the first allocation succeeded; either
        // failure yields CAB_ERR_NO_MEMORY.
        d.uncompressed = d.compressed ? static_cast<std::uint8_t*>(env.allocate(d.maxBlock)) : nullptr;
        if (!d.uncompressed) error = CAB_ERR_NO_MEMORY;
    }
    if (error == CAB_ERR_NONE) {
        // A damaged first block of a folder may copy from "the previous block"; starting from zeros
        // keeps such output free of whatever the heap held before.
        memset(d.uncompressed, 0, d.maxBlock);
        if (IsCodecMethod(method)) {
            const CodecResult r = kCodecs[method]->create(&d.maxBlock, parameter, env.allocate, env.release,
                                                          &d.compressedSize, &d.handle);
            if (r == CODEC_NO_MEMORY)
                error = CAB_ERR_NO_MEMORY;
            else if (r != CODEC_OK)
                error = CAB_ERR_DECODE;
            else
                d.ops = kCodecs[method];
        }
    }
    // Leaves type none after any failure, so the next SelectDecompressor creates afresh and a
    // destroy finds nothing to free.
    if (error != CAB_ERR_NONE) {
        ReleaseBuffers(d, env);
        d.handle = nullptr;
        d.type = CODEC_METHOD_NONE;
    }
    return error;
}

} // namespace

CabinetErrorCode DestroyDecompressor(Decompressor& d, const CodecEnvironment& env) {
    const std::uint16_t method = CompressionMethodOf(d.type);
    if (method == CODEC_METHOD_NONE) return CAB_ERR_NONE;
    // An unknown method is refused before anything is released.
    if (method != CODEC_METHOD_STORED && !IsCodecMethod(method)) return CAB_ERR_METHOD;
    CabinetErrorCode error = CAB_ERR_NONE;
    // Even when the codec's destroy fails, the record is cleared and the buffers are released.
    if (d.ops && d.ops->destroy(d.handle) != CODEC_OK) error = CAB_ERR_DECODE;
    d.ops = nullptr;
    d.handle = nullptr;
    ReleaseBuffers(d, env);
    return error;
}

CabinetErrorCode SelectDecompressor(Decompressor& d, std::uint16_t type, const CodecEnvironment& env) {
    // An unchanged word keeps the codec and its history.
    if (type == d.type) return CAB_ERR_NONE;
    if (DestroyDecompressor(d, env) != CAB_ERR_NONE) {
        d.type = CODEC_METHOD_NONE;
        return CAB_ERR_DECODE;
    }
    d.type = type;
    return CreateDecompressor(d, env);
}

CabinetErrorCode ResetDecompressor(Decompressor& d) {
    const std::uint16_t method = CompressionMethodOf(d.type);
    if (method == CODEC_METHOD_STORED || method == CODEC_METHOD_NONE) return CAB_ERR_NONE;
    if (!IsCodecMethod(method)) return CAB_ERR_METHOD;
    return d.ops->reset(d.handle) == CODEC_OK ? CAB_ERR_NONE : CAB_ERR_DECODE;
}

// The caller has already placed payloadSize bytes in d.compressed.
CabinetErrorCode DecompressDataBlock(Decompressor& d, std::uint32_t payloadSize,
                                     std::uint16_t uncompressedSize) {
    const std::uint16_t method = CompressionMethodOf(d.type);
    std::uint32_t produced = 0;
    if (method == CODEC_METHOD_STORED) {
        // The reader never reads a payload larger than the compressed buffer, which for stored folders
        // is exactly one uncompressed block.
        memcpy(d.uncompressed, d.compressed, payloadSize);
        // For stored data, a payload length that differs from the block's uncompressed size fails
        // the final comparison.
        produced = payloadSize;
    } else if (IsCodecMethod(method)) {
        // MSZIP stops where its deflate stream ends; Quantum and LZX produce exactly what is asked.
        produced = method == CODEC_METHOD_MSZIP ? d.maxBlock : uncompressedSize;
        // For MSZIP, maxBlock serves as the output capacity; the comparison below then checks what
        // it produced.
        if (d.ops->decompress(d.handle, d.compressed, payloadSize, d.uncompressed, &produced) != CODEC_OK)
            return CAB_ERR_DECODE;
    } else {
        return CAB_ERR_METHOD;
    }
    return produced == uncompressedSize ? CAB_ERR_NONE : CAB_ERR_DECODE;
}
