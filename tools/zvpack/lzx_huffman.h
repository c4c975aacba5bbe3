// Huffman code lengths with a length limit, and canonical codes, for the LZX trees.
#pragma once
#include <cstdint>

namespace zvpack::lzx {

// Code lengths (at most maxLength) minimising the coded size of `freq`. Unused symbols get 0. The
// result is always a complete code unless no symbol is used: a single used symbol is paired with a
// second one, since decoders accept only complete or empty codes.
void BuildCodeLengths(const std::uint32_t* freq, unsigned count, unsigned maxLength, std::uint8_t* lengths);

// Canonical codes (by length, then symbol) for the lengths; bit i of a code of length n is sent as
// the (n - i)th bit.
void BuildCanonicalCodes(const std::uint8_t* lengths, unsigned count, std::uint16_t* codes);

} // namespace zvpack::lzx
