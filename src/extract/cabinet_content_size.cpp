#include "cabinet_content_size.h"

#include <windows.h>

#include "cabinet_layout.h"

using cabinet_detail::Le16;
using cabinet_detail::Le32;

bool SumListedFileSizes(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t* sum) {
    *sum = 0xFFFFFFFF;
    if (size < 4 || !cabinet_detail::HasCabinetSignature(bytes)) return true;
    if (size < CAB_HEADER_SIZE) return false;
    std::uint32_t at = Le32(bytes + CAB_HEADER_FIRST_FILE);
    unsigned files = Le16(bytes + CAB_HEADER_FILES);
    std::uint32_t total = 0;
    for (; files; --files) {
        // The fixed part and at least the name's terminating zero must lie inside the file.
        if (at >= size || size - at <= CAB_FILE_ENTRY_SIZE) return false;
        total += Le32(bytes + at + CAB_FILE_SIZE);
        at += CAB_FILE_ENTRY_SIZE;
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
    // Only the header and the file list are mapped: a whole piece of a gigabyte may find no room in
    // the process's address space. The list ends at the latest where every entry has a longest name.
    std::uint8_t header[CAB_HEADER_SIZE];
    DWORD got = 0;
    DWORD span = size;
    if (size != INVALID_FILE_SIZE && ReadFile(file, header, CAB_HEADER_SIZE, &got, nullptr) &&
        got == CAB_HEADER_SIZE && cabinet_detail::HasCabinetSignature(header)) {
        const std::uint64_t listEnd = static_cast<std::uint64_t>(Le32(header + CAB_HEADER_FIRST_FILE)) +
                                      static_cast<std::uint64_t>(Le16(header + CAB_HEADER_FILES)) *
                                          (CAB_FILE_ENTRY_SIZE + CAB_MAX_NAME + 1);
        if (listEnd < span) span = static_cast<DWORD>(listEnd);
    }
    const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
        const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, span);
        if (view) {
            if (size != INVALID_FILE_SIZE &&
                SumListedFileSizes(static_cast<const std::uint8_t*>(view), span, &result))
                *status = CONTENT_SIZE_READ;
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
    }
    CloseHandle(file);
    return result;
}
