// Branding a package's copy of the stub.
#include "branding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "cabinet_layout.h"
#include "host_files.h"
#include "messages.h"
#include "pe_resources.h"
#include "resource_ids.h"
#include "text_encoding.h"

namespace zvpack {

// The list ends with nullptr, which stops the walk in ParseVersionInfo. The matched entry itself
// becomes the stored key, so it keeps the case the version block uses.
const char* const kVersionKeys[] = {"ProductName",    "CompanyName",    "FileVersion",  "FileDescription",
                                    "ProductVersion", "LegalCopyright", "InternalName", "OriginalFilename",
                                    "Comments",       nullptr};

namespace {

constexpr std::uint32_t kIconId = IDI_PACKAGE;             // the package's group icon
constexpr std::uint32_t kSideImageId = IDB_SIDE_IMAGE;     // the wizard's side bitmap
constexpr std::uint32_t kHeaderImageId = IDB_HEADER_IMAGE; // the wizard's header bitmap
constexpr std::uint32_t kVersionId = 1;
// This is the language of every resource written here and the first word of the translation entry.
// It is also the "0409" half of the table key "040904E4".
constexpr std::uint32_t kEnglishUs = 0x409;
// A bitmap resource is the BMP file without this 14-byte file header (see the SetResource for
// bitmaps). The 40-byte info header comes right after it.
constexpr std::size_t kBitmapFileHeader = 14;
constexpr std::size_t kBitmapInfoHeader = 40;

// Fields of files whose size was checked before they are read.
std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    // There is no bounds check: the value is read straight from b.data() + at, so the caller must
    // already know that at + 2 (at + 4 for Le32) lies within b.
    return cabinet_detail::Le16(b.data() + at);
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return cabinet_detail::Le32(b.data() + at);
}
// Values are written little-endian, low byte first: 0x409 becomes 09 04. Add32 writes the low
// word, then the high word.
void Add16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Add32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Add16(b, v);
    Add16(b, v >> 16);
}
// Alignment is measured from the start of this vector. Every node starts 4-aligned in its parent,
// so this also matches alignment in the whole block.
void Pad4(std::vector<std::uint8_t>& b) {
    while (b.size() % 4)
        b.push_back(0);
}

// One node of a version block: length, value length, type, key, value, children, each on 4 bytes.
std::vector<std::uint8_t> VersionNode(const std::string& key, const std::vector<std::uint8_t>& value,
                                      std::uint32_t valueLength, bool text,
                                      const std::vector<std::vector<std::uint8_t>>& children) {
    // The 6-byte header (total length, value length, type) is left zero and filled in once the
    // node's full size is known.
    std::vector<std::uint8_t> node(6);
    std::vector<std::uint16_t> wide;
    Utf16Of(key, wide);
    for (std::uint16_t u : wide)
        Add16(node, u);
    // The value starts on a 4-byte boundary after the key.
    Pad4(node);
    node.insert(node.end(), value.begin(), value.end());
    for (const auto& child : children) {
        Pad4(node);
        node.insert(node.end(), child.begin(), child.end());
    }
    // The total length counts the header, key, value and every child with the padding between
    // them. It adds no padding after the last child.
    node[0] = static_cast<std::uint8_t>(node.size());
    node[1] = static_cast<std::uint8_t>(node.size() >> 8);
    // Text values count UTF-16 units and binary values count bytes, which is why the reader
    // doubles the count when the type is 1.
    node[2] = static_cast<std::uint8_t>(valueLength);
    node[3] = static_cast<std::uint8_t>(valueLength >> 8);
    node[4] = text ? 1 : 0;
    return node;
}

// "a.b.c.d" (fewer parts count as 0) as the two words of a fixed version; false when it is not numbers.
bool VersionWords(const std::string& text, std::uint32_t& high, std::uint32_t& low) {
    // Parts that are left out stay 0. For example, "1.2" gives parts {1,2,0,0}, so high is
    // 0x00010002 and low is 0.
    std::uint32_t parts[4] = {};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(text.c_str() + at, &end, 10);
        // An empty part fails here: "1..2", "1." and "" all stop with no digits read. A part above
        // 65535 does not fit its half of a word.
        if (end == text.c_str() + at || v > 0xFFFF) return false;
        parts[i] = static_cast<std::uint32_t>(v);
        at = static_cast<std::size_t>(end - text.c_str());
        if (at == text.size()) break;
        if (text[at] != '.') return false;
        ++at;
    }
    // This rejects a fifth part. In "1.2.3.4.5", the loop ends after the dot following the 4, with
    // text left over.
    if (at != text.size()) return false;
    high = parts[0] << 16 | parts[1];
    low = parts[2] << 16 | parts[3];
    return true;
}

// The version block: fixed part, the texts in US English and the Windows code page, translation list.
std::vector<std::uint8_t> VersionBlock(const std::vector<std::pair<std::string, std::string>>& texts) {
    // VersionWords writes only on success, so a missing or unparsable FileVersion or
    // ProductVersion leaves its fixed words 0.
    std::uint32_t fileHigh = 0, fileLow = 0, productHigh = 0, productLow = 0;
    std::vector<std::vector<std::uint8_t>> strings;
    for (const auto& [key, value] : texts) {
        if (key == "FileVersion") VersionWords(value, fileHigh, fileLow);
        if (key == "ProductVersion") VersionWords(value, productHigh, productLow);
        std::vector<std::uint16_t> wide;
        Utf16Of(value, wide);
        std::vector<std::uint8_t> bytes;
        for (std::uint16_t u : wide)
            Add16(bytes, u);
        strings.push_back(VersionNode(key, bytes, static_cast<std::uint32_t>(wide.size()), true, {}));
    }
    std::vector<std::uint8_t> fixed;
    // These are the fields of the fixed file info: signature, structure version 1.0, file and
    // product version words, flag mask 0x3F, flags 0, OS, file type, subtype 0, and a zero date.
    // That makes 13 words, or 52 bytes.
    for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, fileHigh, fileLow, productHigh, productLow, 0x3Fu, 0u,
                            0x4u /* Windows, 32 bits */, 0x1u /* application */, 0u, 0u, 0u})
        Add32(fixed, v);
    std::vector<std::uint8_t> translation;
    Add16(translation, kEnglishUs);
    // Code page 1252 (0x4E4) matches the "04E4" half of the string table's key.
    Add16(translation, 1252);
    // Every text goes into this one string table, in the order given.
    const auto table = VersionNode("040904E4", {}, 0, true, strings);
    const auto stringInfo = VersionNode("StringFileInfo", {}, 0, true, {table});
    const auto var = VersionNode("Translation", translation, 4, false, {});
    const auto varInfo = VersionNode("VarFileInfo", {}, 0, true, {var});
    return VersionNode("VS_VERSION_INFO", fixed, static_cast<std::uint32_t>(fixed.size()), false,
                       {stringInfo, varInfo});
}

// The texts of an existing version block's first string table, in order.
void ReadVersionTexts(const std::vector<std::uint8_t>& block,
                      std::vector<std::pair<std::string, std::string>>& out) {
    // Node at `at`: its key, where its value starts and where it ends.
    struct Node {
        std::string key;
        std::size_t value, end, valueBytes;
        bool text;
    };
    // read rejects a node that is shorter than its 6-byte header or runs past the block. Each loop
    // step therefore moves forward, and the walks end.
    auto read = [&](std::size_t at, Node& n) {
        if (at + 6 > block.size()) return false;
        n.end = at + Le16(block, at);
        if (n.end > block.size() || n.end < at + 6) return false;
        n.text = Le16(block, at + 4) == 1;
        // Text nodes count their value in UTF-16 units, so the count is doubled to get bytes.
        n.valueBytes = Le16(block, at + 2) * (n.text ? 2 : 1);
        n.key.clear();
        std::size_t p = at + 6;
        for (; p + 2 <= n.end && Le16(block, p); p += 2)
            n.key.push_back(static_cast<char>(Le16(block, p))); // the keys are ASCII
        // The value starts at the 4-aligned offset after the key's zero terminator. For
        // "VS_VERSION_INFO" at 0, the key ends at 36, the terminator at 38, and the value starts
        // at 40.
        n.value = (p + 2 + 3) / 4 * 4;
        return true;
    };
    // Children begin after the value, rounded up to 4. For the root, 40 + 52 = 92.
    auto children = [&](const Node& n) { return (n.value + n.valueBytes + 3) / 4 * 4; };
    Node root, info, table, text;
    if (!read(0, root)) return;
    // This walks the root's children. It skips any that are not StringFileInfo, such as
    // VarFileInfo, and stops at the root's end or at the first bad node.
    for (std::size_t at = children(root); at < root.end && read(at, info); at = (info.end + 3) / 4 * 4) {
        // Only the first table (the first child) of the first StringFileInfo is read.
        if (info.key != "StringFileInfo" || !read(children(info), table)) continue;
        for (std::size_t s = children(table); s < table.end && read(s, text); s = (text.end + 3) / 4 * 4) {
            std::string value;
            // Characters at or above 0x80 are dropped, so non-ASCII text comes back shortened
            // rather than decoded.
            for (std::size_t p = text.value; p + 2 <= text.end && Le16(block, p); p += 2) {
                const std::uint32_t u = Le16(block, p);
                if (u < 0x80) value.push_back(static_cast<char>(u));
            }
            out.emplace_back(text.key, value);
        }
        return;
    }
}

// When the check finds a problem, it is reported under the file's path, and the result is false.
bool ReadChecked(const std::string& path, std::vector<std::uint8_t>& data,
                 const std::function<std::string(const std::vector<std::uint8_t>&)>& problemOf) {
    if (!ReadWholeFile(path, data)) return false;
    const std::string problem = problemOf(data);
    if (problem.empty()) return true;
    ReportError(path, problem);
    return false;
}

} // namespace

// The value is everything after the first '=', so it may itself contain '='. Without an '=',
// substr takes the whole text as the key, and the check below rejects it.
std::string ParseVersionInfo(const std::string& text, std::pair<std::string, std::string>& out) {
    const auto eq = text.find('=');
    std::string key = text.substr(0, eq);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::pair<const char*, const char*> shortNames[] = {{"product", "ProductName"},
                                                              {"company", "CompanyName"},
                                                              {"version", "FileVersion"},
                                                              {"description", "FileDescription"}};
    std::string name;
    // Short names are tried first. For example, "version=1.2" becomes FileVersion "1.2". The loop
    // below runs only while no name has been found, matching "productname" to ProductName.
    for (const auto& [short_, full] : shortNames)
        if (key == short_) name = full;
    for (const char* const* k = kVersionKeys; *k && name.empty(); ++k) {
        std::string lower = *k;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == lower) name = *k;
    }
    if (eq == std::string::npos || name.empty())
        return "--version-info takes KEY=VALUE with KEY one of product, company, version, description, "
               "ProductName, CompanyName, FileVersion, FileDescription, ProductVersion, LegalCopyright, "
               "InternalName, OriginalFilename, Comments";
    std::vector<std::uint16_t> wide;
    if (!Utf16Of(text.substr(eq + 1), wide)) return "--version-info: the value is not UTF-8 text";
    std::uint32_t high, low;
    // A version that the fixed words could not hold is refused here, so VersionBlock never
    // silently writes zeros for a text this function accepted.
    if ((name == "FileVersion" || name == "ProductVersion") && !VersionWords(text.substr(eq + 1), high, low))
        return "--version-info: " + name + " takes up to four numbers 0..65535 joined by dots (1.2.3.4)";
    out = {name, text.substr(eq + 1)};
    return {};
}

std::string BitmapProblem(const std::vector<std::uint8_t>& file, int width, int height, int bits) {
    const std::string wanted = "the wizard needs a " + std::to_string(width) + "x" + std::to_string(height) +
                               " bitmap of " + std::to_string(bits) + " bits" +
                               (bits == 8 ? " with a full table of 256 colours" : " without a colour table");
    // The code needs room for both headers and the "BM" signature, and an info header of at least
    // 40 bytes. Larger headers are accepted, and their size moves the colour table.
    if (file.size() < kBitmapFileHeader + kBitmapInfoHeader || file[0] != 'B' || file[1] != 'M' ||
        Le32(file, kBitmapFileHeader) < kBitmapInfoHeader)
        return "not a Windows bitmap (BMP) file; " + wanted;
    const std::size_t info = kBitmapFileHeader;
    // The size is read as signed, so a top-down bitmap with a negative height does not match.
    const auto w = static_cast<std::int32_t>(Le32(file, info + 4));
    const auto h = static_cast<std::int32_t>(Le32(file, info + 8));
    const std::uint32_t depth = Le16(file, info + 14), compression = Le32(file, info + 16);
    const std::uint32_t used = Le32(file, info + 32);
    // For 8 bits, a count of 0 means the full table of 256. For 24 bits, any stated count must be
    // 0.
    const std::uint32_t colours = bits == 8 ? (used ? used : 256) : used;
    if (w != width || h != height)
        return "it is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; " + wanted;
    if (depth != static_cast<std::uint32_t>(bits))
        return "it has " + std::to_string(depth) + " bits per pixel; " + wanted;
    if (compression != 0) return "it is compressed; " + wanted + ", uncompressed";
    if (colours != (bits == 8 ? 256u : 0u))
        return "its colour table has " + std::to_string(colours) + " entries; " + wanted;
    // The colour table ends after the file header, the info header and 4 bytes per colour. The
    // pixel offset at byte 10 must not point inside it.
    const std::size_t table = kBitmapFileHeader + Le32(file, info) + 4 * colours;
    // Rows are padded to 4 bytes. The side image's rows are 164 * 3 = 492 bytes, so 314 rows need
    // 154488 bytes. The header image's rows are 180 bytes, so 75 rows need 13500.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    if (Le32(file, 10) < table || Le32(file, 10) + stride * height > file.size())
        return "it is cut short: its pixels run past the end of the file";
    return {};
}

std::string IconProblem(const std::vector<std::uint8_t>& file) {
    // The icon header is reserved 0, type 1 and a nonzero image count. Each directory entry that
    // follows is 16 bytes.
    if (file.size() < 6 || Le16(file, 0) != 0 || Le16(file, 2) != 1 || Le16(file, 4) == 0)
        return "not a Windows icon (ICO) file";
    const std::uint32_t count = Le16(file, 4);
    if (6 + 16 * count > file.size()) return "its list of images runs past the end of the file";
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + 16 * i;
        // The offset is at +12 and the size at +8. Their sum is taken in 64 bits so that it cannot
        // wrap past the file size. An image of 0 bytes is refused.
        if (static_cast<std::uint64_t>(Le32(file, e + 12)) + Le32(file, e + 8) > file.size() ||
            !Le32(file, e + 8))
            return "image " + std::to_string(i + 1) + " runs past the end of the file";
    }
    return {};
}

// Every option file is read and checked before WriteResources, so a failed check returns without
// that call being made.
bool ApplyBranding(std::vector<std::uint8_t>& stub, const BrandingOptions& o) {
    std::vector<ResourceItem> items;
    std::string why;
    if (!ReadResources(stub, items, why)) {
        ReportError("stub", "cannot read its resources: " + why);
        return false;
    }
    std::vector<std::uint8_t> data;
    if (!o.icon.empty()) {
        if (!ReadChecked(o.icon, data, IconProblem)) return false;
        // The new icon's images take the numbers 1..n; the stub's own images go.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [](const ResourceItem& r) { return r.type == kResourceIcon; }),
                    items.end());
        // The group directory starts with the icon file's own 6-byte header, whose layout it
        // shares.
        std::vector<std::uint8_t> group(data.begin(), data.begin() + 6);
        for (std::uint32_t i = 0, count = Le16(data, 4); i < count; ++i) {
            const std::size_t e = 6 + 16 * i;
            // Each group entry is the first 12 bytes of the file's entry followed by a 16-bit
            // resource ID in place of the 32-bit offset. Three images make a group of 6 + 3 * 14 =
            // 48 bytes and icons 1, 2 and 3.
            group.insert(group.end(), data.begin() + static_cast<std::ptrdiff_t>(e),
                         data.begin() + static_cast<std::ptrdiff_t>(e + 12));
            Add16(group, i + 1);
            const std::size_t at = Le32(data, e + 12), size = Le32(data, e + 8);
            SetResource(items, kResourceIcon, i + 1, kEnglishUs,
                        {data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + size)});
        }
        SetResource(items, kResourceGroupIcon, kIconId, kEnglishUs, group);
    }
    const struct {
        const std::string& path;
        std::uint32_t id;
        int width, height, bits;
    } images[] = {{o.sideImage, kSideImageId, 164, 314, 24}, {o.headerImage, kHeaderImageId, 180, 75, 8}};
    for (const auto& image : images) {
        if (image.path.empty()) continue;
        if (!ReadChecked(image.path, data, [&](const std::vector<std::uint8_t>& file) {
                return BitmapProblem(file, image.width, image.height, image.bits);
            }))
            return false;
        SetResource(items, kResourceBitmap, image.id, kEnglishUs,
                    {data.begin() + kBitmapFileHeader, data.end()});
    }
    if (!o.versionInfo.empty()) {
        std::vector<std::pair<std::string, std::string>> texts;
        // The texts already in the stub are kept. Each version item read appends its first table's
        // texts.
        for (const ResourceItem& r : items)
            if (r.type == kResourceVersion) ReadVersionTexts(r.data, texts);
        for (const auto& text : o.versionInfo) {
            auto same = std::find_if(texts.begin(), texts.end(),
                                     [&](const auto& t) { return t.first == text.first; });
            // Keys match exactly, which works because ParseVersionInfo stores full names. A given
            // text replaces one of the same key, and new keys go at the end. If an option repeats
            // a key, the last value wins.
            if (same != texts.end())
                same->second = text.second;
            else
                texts.push_back(text);
        }
        // The whole block is rebuilt from the texts, so the fixed version words also follow the
        // merged FileVersion and ProductVersion.
        SetResource(items, kResourceVersion, kVersionId, kEnglishUs, VersionBlock(texts));
    }
    if (!WriteResources(stub, items, why)) {
        ReportError("stub", "cannot rewrite its resources: " + why);
        return false;
    }
    return true;
}

} // namespace zvpack
