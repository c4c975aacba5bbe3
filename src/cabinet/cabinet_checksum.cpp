/*
 * Computes the cabinet data block checksum by XOR-folding whole little-endian words into the seed,
 * then the leftover bytes.
 */
#include "cabinet_checksum.h"

#include "cabinet_layout.h"

std::uint32_t CabinetChecksum(const void* bytes, std::uint32_t length, std::uint32_t seed) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t sum = seed;
    // Length 0 returns the seed unchanged.
    for (std::uint32_t groups = length / 4; groups != 0; --groups, p += 4)
        sum ^= cabinet_detail::Le32(p);
    std::uint32_t tail = 0;
    for (std::uint32_t left = length % 4; left != 0; --left)
        tail = tail << 8 | *p++;
    return sum ^ tail;
}
