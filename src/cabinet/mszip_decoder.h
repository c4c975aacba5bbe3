// The MSZIP codec: each data block's payload is "CK" followed by a deflate stream (RFC 1951) that may
// copy from the previous block of the same folder.
//
// The decoder keeps no window of its own: the output buffer, which the reader hands over for every
// block and never moves while the codec lives, holds the previous block and is the history. A match
// that reaches back further than this block's output so far continues in the previous block's bytes at
// the end of the buffer and wraps to its start.
#pragma once
#include <cstdint>

#include "cabinet_common.h"
#include "decompressor.h"

// Bytes a payload may hold beyond the maximum block size: "CK" plus the framing of a block sent as
// stored deflate blocks (a 32768-byte block as one stored block takes 32768 + 7).
constexpr std::uint32_t MSZIP_PAYLOAD_SLACK = 12;

// A maximum block size of 0 or above 32768 becomes 32768; the compressed buffer size reported is the
// maximum + MSZIP_PAYLOAD_SLACK. With `handle` null this is a size query and allocates nothing.
CodecResult MszipCreate(std::uint32_t* maxBlock, CabinetAllocate allocate, CabinetRelease release,
                        std::uint32_t* compressedSize, void** handle);
// Decodes one payload into `out` (the history buffer), producing at most the smaller of *outSize and the
// maximum block size, and stores the count produced in *outSize.
CodecResult MszipDecompress(void* handle, const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                            std::uint32_t* outSize);
// Nothing carries over between folders but the buffer contents, which a valid first block never reads.
CodecResult MszipReset(void* handle);
CodecResult MszipDestroy(void* handle);
