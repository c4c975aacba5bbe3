// Encoders of a folder's data blocks: the cabinet writer hands one of them the folder's blocks in order,
// every block but the last of the writer's block size (32768 bytes unless a test asks for less), and
// stores each payload as one data block. What an encoder keeps from block to block (LZX and Quantum:
// history and models through the whole folder; MSZIP: the previous block) is what the decoder keeps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cab_method.h"

namespace zvpack {

class FolderEncoder {
  public:
    virtual ~FolderEncoder() = default;
    // Encodes the next block; `last` is set for the folder's final block. On failure returns false
    // with `error` saying why.
    virtual bool EncodeBlock(const std::uint8_t* data, std::size_t size, bool last,
                             std::vector<std::uint8_t>& payload, std::string& error) = 0;
    // How many of the folder's latest blocks a new encoder must be given again to stand where this one
    // stands: the writer rewinds an encoder that way when a cabinet break makes it encode a block again.
    virtual std::size_t BlocksRemembered() const { return SIZE_MAX; }
};

// LZX with a window of 2^windowBits bytes (15..21); in lzx_encoder.cpp.
std::unique_ptr<FolderEncoder> MakeLzxEncoder(unsigned windowBits, EncoderLevel level = EncoderLevel::Fast);
// Quantum with a window of 2^windowBits bytes (10..21); in quantum_encoder.cpp.
std::unique_ptr<FolderEncoder> MakeQuantumEncoder(unsigned windowBits,
                                                  EncoderLevel level = EncoderLevel::Fast);
// MSZIP at zlib level 1..9; in mszip_encoder.cpp.
std::unique_ptr<FolderEncoder> MakeMszipEncoder(int level);
// zlib's levels for MSZIP's two: fast is level 5 (on a mixed corpus about as small as level 6 and a
// third faster), best level 9.
constexpr int kMszipFastLevel = 5;
constexpr int kMszipBestLevel = 9;
// The encoder of a method: stored blocks, MSZIP at `mszipLevel` (0: by the method's level), or LZX or
// Quantum with the method's window and level. Null when the window size is outside the method's range.
std::unique_ptr<FolderEncoder> MakeFolderEncoder(const CabMethod& method, int mszipLevel);

} // namespace zvpack
