// The resource section of a 32-bit Windows image.
#include "pe_resources.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zvpack {
namespace {

// Where the fields live in the headers.
constexpr std::uint32_t kPeHeaderAt = 0x3C;       // u32 in the DOS header
// Offsets from kSectionCount to kOptional count from the start of the "PE\0\0" signature, those
// from kSectionAlignment to kSecurityDirectory from the start of the optional header, and the
// kSection* ones from the start of one 40-byte section header.
constexpr std::uint32_t kSectionCount = 6;        // u16, from the "PE\0\0" signature
constexpr std::uint32_t kOptionalSize = 20;       // u16
constexpr std::uint32_t kOptional = 24;           // the optional header
constexpr std::uint32_t kSectionAlignment = 32;   // in the optional header, u32
constexpr std::uint32_t kFileAlignment = 36;      // u32
constexpr std::uint32_t kSizeOfImage = 56;        // u32
constexpr std::uint32_t kSizeOfHeaders = 60;      // u32
constexpr std::uint32_t kCheckSum = 64;           // u32
// Each data directory is 8 bytes, an address followed by a size, so the size of either directory
// is read at its offset + 4.
constexpr std::uint32_t kResourceDirectory = 112; // data directory 2: RVA, size
constexpr std::uint32_t kSecurityDirectory = 128; // data directory 4: file offset, size
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kSectionVirtualSize = 8;
constexpr std::uint32_t kSectionAddress = 12;
constexpr std::uint32_t kSectionRawSize = 16;
constexpr std::uint32_t kSectionRawOffset = 20;
constexpr std::uint32_t kSectionFlags = 36;
constexpr std::uint32_t kDataReadable = 0x40000040; // initialised data, readable
// Set in a directory entry's target, the low 31 bits locate a subdirectory; clear, they locate a
// 16-byte data entry. Either way the offset counts from the root directory.
constexpr std::uint32_t kSubdirectory = 0x80000000;

// A read that would run past the buffer yields 0 instead of failing, so callers see 0 for fields
// of a truncated image; Put16 and Put32 do not check, and callers must write only inside the
// buffer.
std::uint32_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return at + 2 <= b.size() ? b[at] | b[at + 1] << 8 : 0;
}
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return at + 4 <= b.size() ? Get16(b, at) | Get16(b, at + 2) << 16 : 0;
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}
// Rounds up to a multiple of `a`, e.g. AlignUp(0x1234, 0x200) = 0x1400; an alignment of 0 leaves
// the value as it is.
std::uint32_t AlignUp(std::uint32_t v, std::uint32_t a) {
    return a ? (v + a - 1) / a * a : v;
}

// File offsets of the PE signature, the optional header and the section table, and the number of
// section headers.
struct Headers {
    std::uint32_t pe = 0;
    std::uint32_t optional = 0;
    std::uint32_t sections = 0; // the section table
    std::uint32_t count = 0;
};

bool ReadHeaders(const std::vector<std::uint8_t>& image, Headers& h, std::string& why) {
    h.pe = Get32(image, kPeHeaderAt);
    // The size tests come first so that the MZ bytes, the signature and the 0x10B magic (a 32-bit
    // optional header) are read only inside the buffer; the image must reach 128 bytes past the
    // optional header.
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z' || h.pe + kOptional + 128 > image.size() ||
        std::memcmp(image.data() + h.pe, "PE\0\0", 4) != 0 || Get16(image, h.pe + kOptional) != 0x10B) {
        why = "not a 32-bit Windows image";
        return false;
    }
    h.optional = h.pe + kOptional;
    // The section table follows the optional header at the length the COFF header gives, not at a
    // fixed size.
    h.sections = h.optional + Get16(image, h.pe + kOptionalSize);
    h.count = Get16(image, h.pe + kSectionCount);
    if (h.sections + h.count * kSectionHeaderSize > image.size()) {
        why = "its section table runs past the end of the file";
        return false;
    }
    return true;
}

// The file offset of an RVA, by the section that holds it; 0 when none does.
std::uint32_t FileOffsetOf(const std::vector<std::uint8_t>& image, const Headers& h, std::uint32_t rva) {
    for (std::uint32_t i = 0; i < h.count; ++i) {
        const std::uint32_t s = h.sections + i * kSectionHeaderSize;
        const std::uint32_t va = Get32(image, s + kSectionAddress);
        const std::uint32_t raw = Get32(image, s + kSectionRawSize);
        if (rva >= va && rva < va + raw) return Get32(image, s + kSectionRawOffset) + (rva - va);
    }
    return 0;
}

// Makes the headers one file alignment block longer, for one more section header: the sections'
// bytes (and a certificate table) move up by that much. False when the first section's address
// leaves no room for the longer headers.
bool GrowHeaders(std::vector<std::uint8_t>& image, const Headers& h, std::uint32_t fileAlignment) {
    const std::uint32_t headersSize = Get32(image, h.optional + kSizeOfHeaders);
    const std::uint32_t grown = headersSize + fileAlignment;
    // The insertion point must lie inside the vector.
    if (!fileAlignment || headersSize > image.size()) return false;
    for (std::uint32_t i = 0; i < h.count; ++i)
        if (Get32(image, h.sections + i * kSectionHeaderSize + kSectionAddress) < grown) return false;
    for (std::uint32_t i = 0; i < h.count; ++i) {
        const std::uint32_t s = h.sections + i * kSectionHeaderSize;
        const std::uint32_t at = Get32(image, s + kSectionRawOffset);
        // Raw offsets below the old header end (such as 0 for sections with no file data) stay as
        // they are.
        if (at >= headersSize) Put32(image, s + kSectionRawOffset, at + fileAlignment);
    }
    // The security directory holds a file offset, not an address, so it moves with the bytes.
    const std::uint32_t certificates = Get32(image, h.optional + kSecurityDirectory);
    if (certificates >= headersSize)
        Put32(image, h.optional + kSecurityDirectory, certificates + fileAlignment);
    Put32(image, h.optional + kSizeOfHeaders, grown);
    image.insert(image.begin() + headersSize, fileAlignment, 0);
    return true;
}

} // namespace

// `image` may hold only the head of the file; `fileSize` is the whole length. The sum is taken in
// 64 bits so that offset 0xFFFFFF00 with length 0x200 fails instead of wrapping.
bool CertificateTableOf(const std::vector<std::uint8_t>& image, std::uint64_t fileSize, std::uint32_t& offset,
                        std::uint32_t& length) {
    Headers h;
    std::string why;
    if (!ReadHeaders(image, h, why)) return false;
    offset = Get32(image, h.optional + kSecurityDirectory);
    length = Get32(image, h.optional + kSecurityDirectory + 4);
    return offset != 0 && length != 0 && static_cast<std::uint64_t>(offset) + length <= fileSize;
}

bool ReadResources(const std::vector<std::uint8_t>& image, std::vector<ResourceItem>& items,
                   std::string& why) {
    Headers h;
    if (!ReadHeaders(image, h, why)) return false;
    items.clear();
    const std::uint32_t rootRva = Get32(image, h.optional + kResourceDirectory);
    // An image with no resource directory reads as an empty list.
    if (!rootRva) return true;
    const std::uint32_t root = FileOffsetOf(image, h, rootRva);
    if (!root) {
        why = "its resource directory lies in no section";
        return false;
    }
    // Three levels: type, name, language; entries named by text are not the stub's kind.
    struct Walk {
        const std::vector<std::uint8_t>& image;
        std::uint32_t root;
        std::vector<ResourceItem>& items;
        std::string& why;
        const Headers& h;
        bool Level(std::uint32_t dir, int depth, std::uint32_t ids[3]) {
            // Refusing depth 3 bounds the recursion even when a subdirectory entry points back up
            // the tree.
            if (dir + 16 > image.size() || depth > 2) return Fail("its resource tree is damaged");
            // A directory has a 16-byte header, with the counts of text-named and numbered entries
            // at +12 and +14, followed by those 8-byte entries.
            const std::uint32_t named = Get16(image, dir + 12), numbered = Get16(image, dir + 14);
            if (named) return Fail("it has resources named by text");
            for (std::uint32_t i = 0; i < numbered; ++i) {
                const std::uint32_t e = dir + 16 + 8 * i;
                if (e + 8 > image.size()) return Fail("its resource tree is damaged");
                ids[depth] = Get32(image, e);
                const std::uint32_t target = Get32(image, e + 4);
                if (target & kSubdirectory) {
                    // Adding the root's file offset to the entry's offset gives the subdirectory's
                    // file offset.
                    if (!Level(root + (target & ~kSubdirectory), depth + 1, ids)) return false;
                    continue;
                }
                // A data entry is accepted only at the language level.
                if (depth != 2) return Fail("its resource tree is damaged");
                // A data entry holds the data's RVA, its size and its code page; the RVA needs a
                // mapping through the section table, while the entry itself is found by offset.
                const std::uint32_t d = root + target;
                const std::uint32_t at = FileOffsetOf(image, h, Get32(image, d));
                const std::uint32_t size = Get32(image, d + 4);
                if (!at || at + static_cast<std::uint64_t>(size) > image.size())
                    return Fail("a resource lies outside the file");
                // In the order of ResourceItem: type, name, language, code page, bytes.
                items.push_back({ids[0],
                                 ids[1],
                                 ids[2],
                                 Get32(image, d + 8),
                                 {image.begin() + at, image.begin() + at + size}});
            }
            return true;
        }
        bool Fail(const char* text) {
            why = text;
            return false;
        }
    } walk{image, root, items, why, h};
    std::uint32_t ids[3] = {};
    return walk.Level(root, 0, ids);
}

// Matches on type and name only. The first match keeps its language and code page and takes the
// new bytes, and any other languages stay. A new item gets code page 0. Example: with (3, 1, 1033)
// present, SetResource(items, 3, 1, 0, d) replaces that item's bytes and leaves its language at
// 1033.
void SetResource(std::vector<ResourceItem>& items, std::uint32_t type, std::uint32_t name,
                 std::uint32_t language, std::vector<std::uint8_t> data) {
    for (ResourceItem& item : items)
        if (item.type == type && item.name == name) {
            item.data = std::move(data);
            return;
        }
    items.push_back({type, name, language, 0, std::move(data)});
}

bool WriteResources(std::vector<std::uint8_t>& image, const std::vector<ResourceItem>& items,
                    std::string& why) {
    Headers h;
    if (!ReadHeaders(image, h, why)) return false;
    const std::uint32_t sectionAlignment = Get32(image, h.optional + kSectionAlignment);
    const std::uint32_t fileAlignment = Get32(image, h.optional + kFileAlignment);
    const std::uint32_t table = h.sections + h.count * kSectionHeaderSize;
    // The new header goes right after the last one. Example: with SizeOfHeaders 0x400 and file
    // alignment 0x200, a table ending at 0x3E0 needs 0x408; that fits in 0x600, so the headers
    // grow by one block.
    if (table + kSectionHeaderSize > Get32(image, h.optional + kSizeOfHeaders) &&
        (table + kSectionHeaderSize > Get32(image, h.optional + kSizeOfHeaders) + fileAlignment ||
         !GrowHeaders(image, h, fileAlignment))) {
        why = "no room for one more section header";
        return false;
    }

    // The tree: type -> name -> language -> item index, each level sorted by number.
    std::map<std::uint32_t, std::map<std::uint32_t, std::map<std::uint32_t, std::size_t>>> tree;
    // std::map keeps each level in ascending ID order. A repeated type, name and language keeps
    // the last item.
    for (std::size_t i = 0; i < items.size(); ++i)
        tree[items[i].type][items[i].name][items[i].language] = i;
    // Root, type and name directories are 16 bytes plus 8 per entry, and each leaf is a 16-byte
    // data entry. For one type with two names of one language each: 24 + 32 + 24 + 24 = 104 bytes
    // of directories and 32 of leaves, so 136 bytes before any data.
    std::uint32_t directories = 16 + 8 * static_cast<std::uint32_t>(tree.size());
    std::uint32_t leaves = 0;
    for (const auto& [type, names] : tree) {
        directories += 16 + 8 * static_cast<std::uint32_t>(names.size());
        for (const auto& [name, languages] : names) {
            directories += 16 + 8 * static_cast<std::uint32_t>(languages.size());
            leaves += static_cast<std::uint32_t>(languages.size());
        }
    }
    std::uint32_t size = directories + 16 * leaves;

    // The new section goes behind the last one, in address and in the file.
    std::uint32_t endRva = 0;
    for (std::uint32_t i = 0; i < h.count; ++i) {
        const std::uint32_t s = h.sections + i * kSectionHeaderSize;
        // VirtualSize is used, so a section's zero-filled tail in memory is also skipped. Example:
        // a last section at 0x5000 of size 0x1234 with alignment 0x1000 puts the new one at
        // 0x7000.
        endRva = std::max(endRva, Get32(image, s + kSectionAddress) + Get32(image, s + kSectionVirtualSize));
    }
    const std::uint32_t rva = AlignUp(endRva, sectionAlignment);
    std::vector<std::uint8_t> section(size);
    // Directories are handed out in the order they are walked, from offset 0; data entries follow
    // them all. The lambda writes only the numbered-entry count, so the text-named count stays 0.
    std::uint32_t dirAt = 0, leafAt = directories;
    auto directory = [&](std::size_t entries) {
        const std::uint32_t at = dirAt;
        Put16(section, at + 14, static_cast<std::uint32_t>(entries));
        dirAt += 16 + 8 * static_cast<std::uint32_t>(entries);
        return at;
    };
    const std::uint32_t rootAt = directory(tree.size());
    std::uint32_t t = 0;
    for (const auto& [type, names] : tree) {
        const std::uint32_t typeAt = directory(names.size());
        Put32(section, rootAt + 16 + 8 * t, type);
        // The high bit marks a subdirectory, and its offset counts from the section start, the
        // form ReadResources expects.
        Put32(section, rootAt + 20 + 8 * t++, typeAt | kSubdirectory);
        std::uint32_t n = 0;
        for (const auto& [name, languages] : names) {
            const std::uint32_t nameAt = directory(languages.size());
            Put32(section, typeAt + 16 + 8 * n, name);
            Put32(section, typeAt + 20 + 8 * n++, nameAt | kSubdirectory);
            std::uint32_t l = 0;
            for (const auto& [language, index] : languages) {
                const ResourceItem& item = items[index];
                Put32(section, nameAt + 16 + 8 * l, language);
                Put32(section, nameAt + 20 + 8 * l++, leafAt);
                // Each resource's bytes are appended 8-aligned behind everything so far; the
                // resize zero-fills the padding. The data entry gets the bytes' RVA, and its
                // fourth field stays 0.
                const std::uint32_t dataAt = AlignUp(static_cast<std::uint32_t>(section.size()), 8);
                section.resize(dataAt + item.data.size());
                std::copy(item.data.begin(), item.data.end(), section.begin() + dataAt);
                Put32(section, leafAt, rva + dataAt);
                Put32(section, leafAt + 4, static_cast<std::uint32_t>(item.data.size()));
                Put32(section, leafAt + 8, item.codePage);
                leafAt += 16;
            }
        }
    }
    // From here on, size covers the directories, the entries and all the data.
    size = static_cast<std::uint32_t>(section.size());

    // The old resource section keeps its bytes under another name; the directory points at the new one.
    for (std::uint32_t i = 0; i < h.count; ++i) {
        const std::uint32_t s = h.sections + i * kSectionHeaderSize;
        // Each section named exactly ".rsrc" is renamed, so the new one is the only one with that
        // name; its bytes stay in the file.
        if (std::memcmp(image.data() + s, ".rsrc\0\0\0", 8) == 0)
            std::memcpy(image.data() + s, ".oldrsrc", 8);
    }
    // The new section's raw data starts at the file end rounded up to the file alignment.
    const std::uint32_t fileAt = AlignUp(static_cast<std::uint32_t>(image.size()), fileAlignment);
    std::memcpy(image.data() + table, ".rsrc\0\0\0", 8);
    Put32(image, table + kSectionVirtualSize, size);
    Put32(image, table + kSectionAddress, rva);
    // VirtualSize is exact; the raw size is rounded up to match the padding added below.
    Put32(image, table + kSectionRawSize, AlignUp(size, fileAlignment));
    Put32(image, table + kSectionRawOffset, fileAt);
    Put32(image, table + kSectionFlags, kDataReadable);
    Put16(image, h.pe + kSectionCount, h.count + 1);
    // Example: rva 0x7000 with 136 bytes and section alignment 0x1000 gives 0x8000.
    Put32(image, h.optional + kSizeOfImage, AlignUp(rva + size, sectionAlignment));
    // The old checksum no longer matches the bytes, so it is zeroed instead of recomputed.
    Put32(image, h.optional + kCheckSum, 0);
    Put32(image, h.optional + kResourceDirectory, rva);
    Put32(image, h.optional + kResourceDirectory + 4, size);
    image.resize(fileAt, 0);
    // Padding the section to its raw size makes the file end exactly at raw offset plus raw size.
    section.resize(AlignUp(size, fileAlignment), 0);
    image.insert(image.end(), section.begin(), section.end());
    return true;
}

} // namespace zvpack
