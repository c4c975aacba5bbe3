// The sum of the file sizes a cabinet lists, for the free-space test before extraction.
#pragma once
#include <cstdint>

// Statuses of CabinetContentSize.
enum ContentSizeStatus : std::int32_t {
    CONTENT_SIZE_READ = 0,
    CONTENT_SIZE_UNREADABLE = -10, // cannot be opened or mapped, or its file list runs past its end
};

// The sum (wrapping at 32 bits) of the uncompressed sizes of the file entries of the cabinet file at
// `path`. A readable file that is not a cabinet gives 0xFFFFFFFF with CONTENT_SIZE_READ; an
// unreadable one, or one whose file list does not lie inside the file, 0xFFFFFFFF with
// CONTENT_SIZE_UNREADABLE.
std::uint32_t CabinetContentSize(const char* path, std::int32_t* status);

// The same walk over a cabinet in memory; false when the file list does not lie inside `size` bytes.
// Without the "MSCF" signature `sum` is 0xFFFFFFFF and the result true.
bool SumListedFileSizes(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t* sum);
