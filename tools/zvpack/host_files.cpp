// Whole files in and out of memory.
#include "host_files.h"

#include <cstdio>

#include "messages.h"

namespace zvpack {

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ReportSystemError(path, "cannot open");
        return false;
    }
    out.clear();
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    if (!ok) ReportSystemError(path, "cannot read");
    std::fclose(f);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        ReportSystemError(path, "cannot create");
        return false;
    }
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0) ok = false;
    if (!ok) ReportSystemError(path, "cannot write");
    return ok;
}

} // namespace zvpack
