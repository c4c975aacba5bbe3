// The SZDD compressed file format that the Windows LZ expansion library reads (LZCopy), used for the
// blobs of header records 14, 15 and 16:
//
//   "SZDD" 88 F0 27 33   magic
//   'A'                  compression mode
//   c                    the last character of the original name (the compressed name ends in '_')
//   u32                  uncompressed length, little-endian
//   LZSS data            a flag byte for each 8 items, low bit first; bit 1: a literal byte follows,
//                        bit 0: a match of 2 bytes, position = b0 | (b1 & 0xF0) << 4 in a 4096-byte
//                        ring buffer, length = (b1 & 0x0F) + 3. The ring starts filled with spaces and
//                        the first byte is written at 4096 - 16.
#pragma once
#include <cstdint>
#include <vector>

namespace zvpack {

inline constexpr std::uint8_t kSzddMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
inline constexpr std::size_t kSzddHeaderSize = 14;

// True when `data` starts with the SZDD magic: the expansion library expands such a file rather than
// copying it.
bool IsSzdd(const std::vector<std::uint8_t>& data);

// Compresses `data` (at most 4 GiB - 1 bytes); `lastNameCharacter` is stored in the header (0: none).
std::vector<std::uint8_t> SzddCompress(const std::vector<std::uint8_t>& data, std::uint8_t lastNameCharacter);

// Expands an SZDD file. False when the header is not SZDD mode 'A', or the data ends before the
// stated length has been produced; bytes produced beyond the stated length are dropped.
bool SzddExpand(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out);

} // namespace zvpack
