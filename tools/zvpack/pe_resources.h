// The resource section of a 32-bit Windows image, read into a flat list and written back (the build
// replaces the stub's icon, bitmaps and version block in the package's copy of the stub), and where a
// signature sits. Portable: works on the image's bytes in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zvpack {

// The file offset and size of the certificate table the image's security directory names (the
// signature a signing tool appends behind everything else in the file), read from the image's headers
// (`image`, its first bytes at least) in a file of `fileSize` bytes; false when there is none.
bool CertificateTableOf(const std::vector<std::uint8_t>& image, std::uint64_t fileSize, std::uint32_t& offset,
                        std::uint32_t& length);

// Resource types by number.
constexpr std::uint32_t kResourceIcon = 3;
constexpr std::uint32_t kResourceBitmap = 2;
constexpr std::uint32_t kResourceGroupIcon = 14;
constexpr std::uint32_t kResourceVersion = 16;

// One resource: type, name and language by number (the stub names none by text), and its bytes.
struct ResourceItem {
    std::uint32_t type;
    std::uint32_t name;
    std::uint32_t language;
    std::uint32_t codePage = 0;
    std::vector<std::uint8_t> data;
};

// Reads every resource of the image; false with `why` when the image or its resource tree cannot be read.
bool ReadResources(const std::vector<std::uint8_t>& image, std::vector<ResourceItem>& items,
                   std::string& why);

// Writes `items` as the image's resource tree: a new last section that the resource directory points
// at (the old one is renamed and left unused), so that the image still ends at the end of the file.
// Headers with no room for its section header grow by one file alignment block.
bool WriteResources(std::vector<std::uint8_t>& image, const std::vector<ResourceItem>& items,
                    std::string& why);

// Sets (adds or replaces) the resource of that type and name, in the language of the first resource of
// that type and name, or `language` when there is none.
void SetResource(std::vector<ResourceItem>& items, std::uint32_t type, std::uint32_t name,
                 std::uint32_t language, std::vector<std::uint8_t> data);

} // namespace zvpack
