#include "cabinet_content_size.h"

#include <windows.h>

namespace {

// Fixed header fields of a cabinet, and the fixed part of a file entry.
constexpr std::uint32_t kFirstFileOffsetField = 16; // u32: offset of the first file entry
constexpr std::uint32_t kFileCountField = 28;       // u16: number of file entries
constexpr std::uint32_t kFixedHeaderSize = 36;
constexpr std::uint32_t kFileEntryFixedSize = 16; // size u32, offset u32, folder u16, date, time, attributes

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

bool SumListedFileSizes(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t* sum) {
    *sum = 0xFFFFFFFF;
    if (size < 4 || bytes[0] != 'M' || bytes[1] != 'S' || bytes[2] != 'C' || bytes[3] != 'F') return true;
    if (size < kFixedHeaderSize) return false;
    std::uint32_t at = Le32(bytes + kFirstFileOffsetField);
    unsigned files = bytes[kFileCountField] | (bytes[kFileCountField + 1] << 8);
    std::uint32_t total = 0;
    for (; files; --files) {
        // The fixed part and at least the name's terminating zero must lie inside the file.
        if (at >= size || size - at <= kFileEntryFixedSize) return false;
        total += Le32(bytes + at);
        at += kFileEntryFixedSize;
        while (at < size && bytes[at])
            ++at;
        if (at == size) return false; // the name runs to the end of the file
        ++at;
    }
    *sum = total;
    return true;
}

std::uint32_t CabinetContentSize(const char* path, std::int32_t* status) {
    *status = CONTENT_SIZE_UNREADABLE;
    std::uint32_t result = 0xFFFFFFFF;
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return result;
    const DWORD size = GetFileSize(file, nullptr);
    const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
        const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (view) {
            if (size != INVALID_FILE_SIZE &&
                SumListedFileSizes(static_cast<const std::uint8_t*>(view), size, &result))
                *status = CONTENT_SIZE_READ;
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
    }
    CloseHandle(file);
    return result;
}
