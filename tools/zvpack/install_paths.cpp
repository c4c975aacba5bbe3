// Where zvpack finds what is installed with it.
#include "install_paths.h"

#include <filesystem>

namespace zvpack {

namespace fs = std::filesystem;

namespace {

fs::path OwnFolder() {
    std::error_code ec;
    // Read through the Linux /proc filesystem; an empty path when the link cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

} // namespace

std::string InstalledDataFolder() {
    const fs::path own = OwnFolder();
    // For example, /usr/local/bin/zvpack gives /usr/local/share/zentrovar.
    return own.empty() ? std::string() : (own.parent_path() / "share" / "zentrovar").string();
}

std::string FindDataFile(const std::string& name, const std::string& builtPath) {
    const fs::path own = OwnFolder();
    std::error_code ec;
    // With zvpack's own folder unknown, no candidate is tried and builtPath is returned;
    // fs::exists reports false on error.
    if (!own.empty())
        for (const fs::path& candidate : {fs::path(InstalledDataFolder()) / name, own / name})
            if (fs::exists(candidate, ec)) return candidate.string();
    return builtPath;
}

} // namespace zvpack
