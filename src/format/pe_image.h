// Where a PE executable image ends, from its section table alone: PointerToRawData of the first
// section plus SizeOfRawData of every section. This is the true end only when the sections' raw
// data lie back to back in table order, which the stub's own link guarantees; the package is
// appended there.
#pragma once
#include <cstdint>

#include "crc32.h"

namespace zv {

// Reads `size` bytes at absolute `offset`; returns false on a short read.
using ReadAtFunction = bool (*)(void* context, std::uint32_t offset, void* buffer, std::uint32_t size);

// Returns the image end (32-bit sum), 0 when there are no sections or a header cannot be read.
// Neither the DOS nor the PE signature is checked.
std::uint32_t ComputeImageEnd(ReadAtFunction readAt, void* context);

// The CRC-32 of the image's first `imageEnd` bytes as a signing tool leaves them: the two fields it
// rewrites, the optional header's CheckSum and the security directory entry (PE32 layout), count as
// zero bytes. False when a read falls short.
bool ImageCrc(ReadAtFunction readAt, void* context, std::uint32_t imageEnd, const Crc32Table& table,
              std::uint32_t& crc);

} // namespace zv
