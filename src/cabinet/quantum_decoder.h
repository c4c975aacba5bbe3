// The Quantum codec: LZ77 over a window of 2^10 to 2^21 bytes whose literals, match lengths and match
// positions are coded with an adaptive arithmetic coder over seven small frequency models.
//
// The window and the models run through a folder and are reset between folders; the arithmetic
// decoder and its bit reader start afresh at every data block. Everything but the window lives in
// process-wide storage, so at most one Quantum codec may exist at a time; every operation records its
// handle as the current one, and the window is allocated and freed through that handle's callbacks.
#pragma once
#include <cstdint>

#include "cabinet_common.h"
#include "decompressor.h"

// Window bits the codec accepts; anything else is CODEC_BAD_PARAMETER (reader error 7).
constexpr std::uint32_t QUANTUM_MIN_WINDOW_BITS = 10;
constexpr std::uint32_t QUANTUM_MAX_WINDOW_BITS = 21;
// Bytes a payload may hold beyond the maximum block size (the compressed buffer's slack).
constexpr std::uint32_t QUANTUM_PAYLOAD_SLACK = 10240;

// parameter.first: window bits (10..21); parameter.second: the reader's processor kind, kept in the
// handle and not read. A maximum block size of 0 or above 32768 becomes 32768; the compressed buffer
// size reported is the maximum + QUANTUM_PAYLOAD_SLACK. With `handle` null this is a size query that
// still checks the window bits and allocates nothing.
CodecResult QuantumCreate(std::uint32_t* maxBlock, const CodecParameter& parameter, CabinetAllocate allocate,
                          CabinetRelease release, std::uint32_t* compressedSize, void** handle);
// Decodes one data block of exactly *outSize bytes (at most the maximum block size) into `out` and the
// window; *outSize is left as it is. CODEC_BAD_DATA when the payload runs out or a match is longer
// than the bytes still wanted.
CodecResult QuantumDecompress(void* handle, const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                              std::uint32_t* outSize);
// Starts a new folder: models initialised, folder and write positions 0; the window's bytes stay.
CodecResult QuantumReset(void* handle);
CodecResult QuantumDestroy(void* handle);

// For tests: the symbol counts of the three position models for `windowBits` (length-3, length-4 and
// coded-length matches), and the length a coded-length match of `slot` has with all its extra bits 0.
void QuantumPositionModelSizes(std::uint32_t windowBits, std::uint32_t sizes[3]);
std::uint32_t QuantumLengthSlotBase(std::uint32_t slot);
