// A small independent parser of cabinet headers for the zvpack tests: enough to check what the writer
// laid out (folders, file entries and their folder indexes, data block headers) without the reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvtest {

struct ParsedFolder {
    std::uint32_t firstBlock = 0;
    std::uint16_t blocks = 0;
    std::uint16_t type = 0;
};
struct ParsedFile {
    std::uint32_t size = 0, offset = 0;
    std::uint16_t folder = 0, date = 0, time = 0, attributes = 0;
    std::string name;
};
struct ParsedBlock {
    std::uint32_t checksum = 0;
    std::uint16_t payload = 0, uncompressed = 0;
};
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
    auto need = [&](std::size_t n) { return p + n <= b.size(); };
    auto u8 = [&]() { return b[p++]; };
    auto u16 = [&]() {
        std::uint16_t v = static_cast<std::uint16_t>(b[p] | b[p + 1] << 8);
        p += 2;
        return v;
    };
    auto u32 = [&]() {
        std::uint32_t v = b[p] | b[p + 1] << 8 | b[p + 2] << 16 | static_cast<std::uint32_t>(b[p + 3]) << 24;
        p += 4;
        return v;
    };
    auto text = [&](std::string& s) {
        s.clear();
        while (p < b.size() && b[p])
            s += static_cast<char>(b[p++]);
        if (p >= b.size()) return false;
        ++p;
        return true;
    };
    if (!need(36) || b[0] != 'M' || b[1] != 'S' || b[2] != 'C' || b[3] != 'F') return c;
    p = 8;
    c.size = u32();
    p = 16;
    const std::uint32_t filesAt = u32();
    p = 26;
    const std::uint16_t nFolders = u16(), nFiles = u16();
    c.flags = u16();
    c.setId = u16();
    c.index = u16();
    if (c.flags & 4) {
        if (!need(4)) return c;
        c.headerReserve = u16();
        c.folderReserve = u8();
        c.dataReserve = u8();
        p += c.headerReserve;
    }
    std::string disk;
    if ((c.flags & 1) && !(text(c.prevName) && text(disk))) return c;
    if ((c.flags & 2) && !(text(c.nextName) && text(disk))) return c;
    for (int i = 0; i < nFolders; ++i) {
        if (!need(8u + c.folderReserve)) return c;
        ParsedFolder f;
        f.firstBlock = u32();
        f.blocks = u16();
        f.type = u16();
        p += c.folderReserve;
        c.folders.push_back(f);
    }
    p = filesAt;
    for (int i = 0; i < nFiles; ++i) {
        if (!need(16)) return c;
        ParsedFile f;
        f.size = u32();
        f.offset = u32();
        f.folder = u16();
        f.date = u16();
        f.time = u16();
        f.attributes = u16();
        if (!text(f.name)) return c;
        c.files.push_back(f);
    }
    for (const ParsedFolder& f : c.folders) {
        c.blocks.emplace_back();
        p = f.firstBlock;
        for (int i = 0; i < f.blocks; ++i) {
            if (!need(8u + c.dataReserve)) return c;
            ParsedBlock k;
            k.checksum = u32();
            k.payload = u16();
            k.uncompressed = u16();
            p += c.dataReserve + k.payload;
            if (p > b.size()) return c;
            c.blocks.back().push_back(k);
        }
    }
    c.ok = true;
    return c;
}

} // namespace zvtest
