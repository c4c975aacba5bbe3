// The LZX codec: each data block of a folder is one LZX frame of up to 32768 uncompressed bytes. The
// window (2^15 to 2^21 bytes), the Huffman trees, the three repeated offsets and the LZX block in
// progress carry over from frame to frame and start afresh at every folder (LzxReset). LZX blocks
// (verbatim, aligned-offset, uncompressed) are independent of frames and may span several of them.
//
// After decoding, each frame is copied out of the window and the Intel call translation (0xE8 operands
// turned back from absolute into relative addresses) is undone on that copy; the window keeps the
// bytes as the encoder saw them.
#pragma once
#include <cstdint>

#include "cabinet_common.h"
#include "decompressor.h"

// The compressed buffer holds a payload of up to the maximum block size plus this much: an LZX frame
// that does not compress is sent as an uncompressed block with its header, trees of earlier blocks
// and the repeated offsets around it.
constexpr std::uint32_t LZX_PAYLOAD_SLACK = 6144;
constexpr unsigned LZX_MIN_WINDOW_BITS = 15;
constexpr unsigned LZX_MAX_WINDOW_BITS = 21;

// `parameter.first` is the window size in bytes; `parameter.second` is not read. The maximum block size
// is kept as given; the compressed buffer size reported is the maximum + LZX_PAYLOAD_SLACK. A window
// that is a power of two outside 2^15 to 2^21 is CODEC_BAD_PARAMETER (in a size query too); one that is
// not a power of two is CODEC_NO_MEMORY when the codec is made. With `handle` null nothing is allocated.
CodecResult LzxCreate(std::uint32_t* maxBlock, const CodecParameter& parameter, CabinetAllocate allocate,
                      CabinetRelease release, std::uint32_t* compressedSize, void** handle);
// Decodes one frame of exactly *outSize bytes (at most the maximum block size, else CODEC_BAD_SIZE) into
// `out` and stores the count produced, 0 on failure (CODEC_BAD_DATA). After a failure the folder cannot
// go on; the next folder starts with LzxReset.
CodecResult LzxDecompress(void* handle, const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                          std::uint32_t* outSize);
// Starts a folder: trees empty, repeated offsets 1, window position 0, translation header due. The
// window's bytes stay.
CodecResult LzxReset(void* handle);
CodecResult LzxDestroy(void* handle);
