// A small parser of cabinet headers for the zvpack tests and the benchmarks, apart from the reader:
// enough to check what the writer laid out (folders, file entries and their folder indexes, data block
// headers) and to find each block's payload. It reads the format through the names of cabinet_layout.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cabinet_layout.h"

namespace zvtest {

// Fields of one folder entry: the offset of its first data block in this cabinet, the block count
// and the compression type word.
struct ParsedFolder {
    std::uint32_t firstBlock = 0;
    std::uint16_t blocks = 0;
    std::uint16_t type = 0;
};
// One file entry. offset is where the file starts in its folder's uncompressed data, and folder
// may hold one of the continuation values instead of an index.
struct ParsedFile {
    std::uint32_t size = 0, offset = 0;
    std::uint16_t folder = 0, date = 0, time = 0, attributes = 0;
    std::string name;
};
// One data block header. payload is its byte count in the cabinet, and uncompressed is 0 for the
// first part of a block split across cabinets.
struct ParsedBlock {
    std::uint32_t checksum = 0;
    std::uint16_t payload = 0, uncompressed = 0;
    std::size_t payloadAt = 0; // where the payload starts in the cabinet
};
// ok is set only after every entry and block was read within the buffer. An early return leaves
// whatever was parsed so far.
struct ParsedCabinet {
    bool ok = false;
    std::uint32_t size = 0;
    std::uint16_t flags = 0, setId = 0, index = 0;
    std::uint16_t headerReserve = 0;
    std::uint8_t folderReserve = 0, dataReserve = 0;
    std::string prevName, nextName;
    std::vector<ParsedFolder> folders;
    std::vector<ParsedFile> files;
    std::vector<std::vector<ParsedBlock>> blocks; // per folder
};

inline ParsedCabinet ParseCabinet(const std::vector<std::uint8_t>& b) {
    ParsedCabinet c;
    std::size_t p = 0;
    // need, field16 and field32 work relative to the cursor p, so each field offset is taken from
    // the start of the current structure.
    auto need = [&](std::size_t n) { return p + n <= b.size(); };
    auto field16 = [&](std::size_t at) { return cabinet_detail::Le16(&b[p + at]); };
    auto field32 = [&](std::size_t at) { return cabinet_detail::Le32(&b[p + at]); };
    // Reads a NUL-terminated string and moves p past the NUL. It returns false if the buffer ends
    // first.
    auto text = [&](std::string& s) {
        s.clear();
        while (p < b.size() && b[p])
            s += static_cast<char>(b[p++]);
        if (p >= b.size()) return false;
        ++p;
        return true;
    };
    if (!need(CAB_HEADER_SIZE) || !cabinet_detail::HasCabinetSignature(b.data())) return c;
    c.size = field32(CAB_HEADER_TOTAL_SIZE);
    const std::uint32_t filesAt = field32(CAB_HEADER_FIRST_FILE);
    const std::uint16_t nFolders = field16(CAB_HEADER_FOLDERS), nFiles = field16(CAB_HEADER_FILES);
    c.flags = field16(CAB_HEADER_FLAGS);
    c.setId = field16(CAB_HEADER_SET_ID);
    c.index = field16(CAB_HEADER_INDEX);
    // The fixed header fields above were read with p at 0; parsing continues after the fixed
    // header.
    p = CAB_HEADER_SIZE;
    if (c.flags & CAB_FLAG_RESERVE) {
        if (!need(CAB_RESERVE_SIZES_SIZE)) return c;
        c.headerReserve = field16(CAB_RESERVE_HEADER);
        c.folderReserve = b[p + CAB_RESERVE_FOLDER];
        c.dataReserve = b[p + CAB_RESERVE_DATA];
        // The header reserve is skipped, not kept.
        p += CAB_RESERVE_SIZES_SIZE + c.headerReserve;
    }
    std::string disk;
    // Each link is a cabinet name followed by a disk name. The disk names are read into disk only
    // to be passed over.
    if ((c.flags & CAB_FLAG_PREVIOUS) && !(text(c.prevName) && text(disk))) return c;
    if ((c.flags & CAB_FLAG_NEXT) && !(text(c.nextName) && text(disk))) return c;
    for (int i = 0; i < nFolders; ++i) {
        if (!need(CAB_FOLDER_ENTRY_SIZE + c.folderReserve)) return c;
        ParsedFolder f;
        f.firstBlock = field32(CAB_FOLDER_FIRST_BLOCK);
        f.blocks = field16(CAB_FOLDER_BLOCKS);
        f.type = field16(CAB_FOLDER_TYPE);
        p += CAB_FOLDER_ENTRY_SIZE + c.folderReserve;
        c.folders.push_back(f);
    }
    // File entries are found through the header's offset, not where the folder entries ended.
    p = filesAt;
    for (int i = 0; i < nFiles; ++i) {
        if (!need(CAB_FILE_ENTRY_SIZE)) return c;
        ParsedFile f;
        f.size = field32(CAB_FILE_SIZE);
        f.offset = field32(CAB_FILE_OFFSET);
        f.folder = field16(CAB_FILE_FOLDER);
        f.date = field16(CAB_FILE_DATE);
        f.time = field16(CAB_FILE_TIME);
        f.attributes = field16(CAB_FILE_ATTRIBUTES);
        p += CAB_FILE_ENTRY_SIZE;
        if (!text(f.name)) return c;
        c.files.push_back(f);
    }
    for (const ParsedFolder& f : c.folders) {
        c.blocks.emplace_back();
        // Each folder's blocks are walked from its own first-block offset, giving one list per
        // folder in folder order.
        p = f.firstBlock;
        for (int i = 0; i < f.blocks; ++i) {
            if (!need(CAB_DATA_HEADER_SIZE + c.dataReserve)) return c;
            ParsedBlock k;
            k.checksum = field32(CAB_DATA_CHECKSUM);
            k.payload = field16(CAB_DATA_PAYLOAD_SIZE);
            k.uncompressed = field16(CAB_DATA_UNCOMPRESSED_SIZE);
            k.payloadAt = p + CAB_DATA_HEADER_SIZE + c.dataReserve;
            // The next block header follows the payload directly.
            p = k.payloadAt + k.payload;
            if (p > b.size()) return c;
            c.blocks.back().push_back(k);
        }
    }
    c.ok = true;
    return c;
}

} // namespace zvtest
