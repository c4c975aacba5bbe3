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

// A --compress argument: none, mszip, lzx[:15..21] (default 21) or quantum[:10..21] (default 21).
struct CabMethod {
    CabCompression compression = CabCompression::Mszip;
    unsigned windowBits = 0; // LZX and Quantum only
    // The folder's compression type word; window bits are written for LZX and Quantum only.
    std::uint16_t TypeWord() const {
        return CompressionTypeWord(static_cast<std::uint16_t>(compression),
                                   HasWindow(compression) ? windowBits : 0);
    }
};
bool ParseCabMethod(const std::string& text, CabMethod& method);
// The accepted spellings, for usage texts.
constexpr const char* kCabMethodChoices = "none, mszip, lzx[:15..21] or quantum[:10..21]";

} // namespace zvpack
