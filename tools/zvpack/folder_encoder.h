// Encoders whose state runs through a whole folder (LZX, Quantum): the cabinet writer hands them the
// folder's data blocks in order, every block but the last exactly 32768 bytes, and stores each
// payload as one data block. History and models carry over from block to block, as the decoder's do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zvpack {

class FolderEncoder {
  public:
    virtual ~FolderEncoder() = default;
    // Encodes the next block; `last` is set for the folder's final block. On failure returns false
    // with `error` saying why.
    virtual bool EncodeBlock(const std::uint8_t* data, std::size_t size, bool last,
                             std::vector<std::uint8_t>& payload, std::string& error) = 0;
};

// How hard an encoder works: Fast, the default, searches less (and LZX parses greedily); Best makes the
// smallest output the encoder can, several times slower. Both decode alike.
enum class EncoderLevel : std::uint8_t { Fast, Best };

// LZX with a window of 2^windowBits bytes (15..21); in lzx_encoder.cpp.
std::unique_ptr<FolderEncoder> MakeLzxEncoder(unsigned windowBits, EncoderLevel level = EncoderLevel::Fast);
// Quantum with a window of 2^windowBits bytes (10..21); in quantum_encoder.cpp.
std::unique_ptr<FolderEncoder> MakeQuantumEncoder(unsigned windowBits,
                                                  EncoderLevel level = EncoderLevel::Fast);

} // namespace zvpack
