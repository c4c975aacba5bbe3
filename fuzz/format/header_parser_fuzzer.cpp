// Fuzzes the header block parser (after unscrambling, as the stub does) and the folder-variable
// expansion of the destination: no input may read or write outside the block or the path buffer,
// leak, or leave a reference the release does not empty.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "header_layout.h"
#include "header_parser.h"
#include "header_scrambler.h"

namespace {

const char* FolderVariable(int number) {
    static const char* const values[] = {"C:\\Program Files",     nullptr,
                                         "C:\\WINDOWS",           "C:\\WINDOWS\\SYSTEM32",
                                         "C:\\WINDOWS\\SYSTEM32", "C:\\TEMP\\"};
    return number >= 1 && number <= 6 ? values[number - 1] : nullptr;
}

std::int32_t g_status = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    // The first byte chooses the statuses the record handlers report.
    const std::uint8_t mode = data[0];
    g_status = mode;
    zv::HeaderEnvironment env = {
        [](std::uint32_t n) { return std::malloc(n); },
        [](void* p) { std::free(p); },
        [](const std::uint8_t* p, std::uint32_t n) -> std::int32_t { return n && p[n - 1] ? 0 : 1; },
        [](const std::uint8_t*, std::uint32_t) -> std::int32_t { return 0; },
        [](const std::uint8_t*, std::uint32_t n) -> std::int32_t { return n & 1 ? -1 : 0; },
        [](std::uint8_t m) -> std::int32_t { return m & g_status ? 48 : 0; },
        FolderVariable,
    };
    std::vector<std::uint8_t> block(data + 1, data + size);
    // Half the inputs are taken as already decoded, so that the fuzzer reaches the records easily.
    if (mode & 0x80) zv::HeaderScramblerDecode(block.data(), static_cast<std::uint32_t>(block.size()));
    zv::PackageHeader header{};
    zv::ParseHeader(block.data(), static_cast<std::uint32_t>(block.size()), header, env);
    if (header.Destination && std::strlen(header.Destination) >= zv::kPathBufferSize) std::abort();
    zv::ReleaseHeader(header, env.Release);
    if (header.Title || header.PieceSizes || header.Destination) std::abort();
    return 0;
}
