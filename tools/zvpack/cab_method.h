// How a cabinet folder is compressed: the writer's methods and the --compress argument that names them.
#pragma once
#include <cstdint>
#include <string>

#include "cabinet_layout.h"

namespace zvpack {

// Compression of a folder's data blocks.
enum class CabCompression : std::uint8_t {
    Stored = CODEC_METHOD_STORED,   // each block's payload is its bytes
    Mszip = CODEC_METHOD_MSZIP,     // "CK" and a deflate stream that may refer to the previous block
    Quantum = CODEC_METHOD_QUANTUM, // adaptive arithmetic coding; models and window run through the folder
    Lzx = CODEC_METHOD_LZX, // LZ77 with Huffman codes; window, trees and repeated offsets run through it
};

// True for the methods whose window size is part of the folder's type word.
constexpr bool HasWindow(CabCompression compression) {
    return compression == CabCompression::Lzx || compression == CabCompression::Quantum;
}

// How hard an encoder works: Fast, the default, searches less (and LZX parses greedily; MSZIP is zlib's
// level 5); Best makes the smallest output the encoder can, several times slower (MSZIP: zlib's level 9).
// Both decode alike.
enum class EncoderLevel : std::uint8_t { Fast, Best };

// A --compress argument: none, mszip[:fast|best], lzx[:15..21][:fast|best] or
// quantum[:10..21][:fast|best] (window 21 and level fast by default; `lzx:best` keeps the default window).
struct CabMethod {
    CabCompression compression = CabCompression::Mszip;
    unsigned windowBits = 0;                 // LZX and Quantum only
    EncoderLevel level = EncoderLevel::Fast; // MSZIP, LZX and Quantum
    // The folder's compression type word; window bits are written for LZX and Quantum only.
    std::uint16_t TypeWord() const {
        return CompressionTypeWord(static_cast<std::uint16_t>(compression),
                                   HasWindow(compression) ? windowBits : 0);
    }
};
bool ParseCabMethod(const std::string& text, CabMethod& method);
// The accepted spellings, for usage texts.
constexpr const char* kCabMethodChoices =
    "none, mszip[:fast|best], lzx[:15..21][:fast|best] or quantum[:10..21][:fast|best]";

} // namespace zvpack
