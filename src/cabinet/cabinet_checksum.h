// The checksum of a cabinet data block.
#pragma once
#include <cstdint>

// XORs the seed with each complete 4-byte group read as a little-endian word, then with one value made
// from the 1 to 3 bytes left over, the first of them most significant. The groups are little-endian and
// the tail big-endian: that mismatch is the format's own and is reproduced exactly, or checksums that
// real cabinets carry would not match. Seed 0: "abc" -> 0x00616263, "abcd" -> 0x64636261,
// "abcde" -> 0x64636204.
std::uint32_t CabinetChecksum(const void* bytes, std::uint32_t length, std::uint32_t seed);
