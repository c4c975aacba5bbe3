// zvpack's inputs and the cabinet they are packed into.
#include "input_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "host_files.h"
#include "messages.h"
#include "stored_name.h"

namespace zvpack {

namespace fs = std::filesystem;

namespace {

bool AddInputFile(const std::string& path, const std::string& name, std::vector<CabFileSpec>& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        ReportSystemError(path, "cannot read");
        return false;
    }
    if (name.size() > CAB_MAX_NAME) {
        ReportError(path, "stored name \"" + name + "\" is longer than 255 bytes");
        return false;
    }
    // The stub would refuse the name; Windows could not create the file as it is named.
    const zv::StoredNameVerdict verdict = zv::JudgeStoredName(name.c_str(), zv::NextByte);
    if (verdict != zv::STORED_NAME_SAFE) {
        ReportError(path, "cannot be stored as \"" + name + "\": " + zv::StoredNameVerdictText(verdict));
        return false;
    }
    CabFileSpec f;
    f.name = name;
    if (!ReadWholeFile(path, f.data)) return false;
    ToDosDateTime(st.st_mtime, f.date, f.time);
    f.attributes = CAB_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) f.attributes |= CAB_ATTRIBUTE_READ_ONLY;
    files.push_back(std::move(f));
    return true;
}

bool AddInputFolder(const std::string& root, std::vector<CabFileSpec>& files) {
    std::vector<std::pair<std::string, std::string>> found; // stored name, path
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().lexically_relative(root).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        found.emplace_back(name, it->path().string());
    }
    if (ec) {
        errno = ec.value();
        ReportSystemError(root, "cannot read folder");
        return false;
    }
    std::sort(found.begin(), found.end());
    for (const auto& [name, path] : found)
        if (!AddInputFile(path, name, files)) return false;
    return true;
}

} // namespace

bool CollectInputFiles(const std::vector<std::string>& inputs, std::vector<CabFileSpec>& files) {
    for (const std::string& input : inputs) {
        struct stat st;
        if (stat(input.c_str(), &st) != 0) {
            ReportSystemError(input, "cannot read");
            return false;
        }
        const bool ok = S_ISDIR(st.st_mode) ? AddInputFolder(input, files)
                                            : AddInputFile(input, fs::path(input).filename().string(), files);
        if (!ok) return false;
    }
    // Two inputs must not be stored under one name; extractors compare names without case.
    std::vector<std::pair<std::string, std::size_t>> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string key = files[i].name;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.emplace_back(key, i);
    }
    std::sort(names.begin(), names.end());
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i].first == names[i - 1].first) {
            ReportError(files[names[i].second].name, "two inputs would be stored under this name");
            return false;
        }
    return true;
}

bool PackCabinet(std::vector<CabFileSpec> files, const std::string& compress, const std::string& subject,
                 std::vector<std::uint8_t>& cabinet) {
    // File offsets within a folder are 32-bit: a new folder starts before one would pass 4 GiB.
    constexpr std::uint64_t kMaxFolder = 0xFFFFFFFFu;
    CabMethod method;
    if (!ParseCabMethod(compress, method)) {
        ReportError(subject, "unknown compression " + compress + " (" + kCabMethodChoices + ")");
        return false;
    }
    std::vector<CabFolderSpec> folders(1);
    std::uint64_t inFolder = 0;
    for (CabFileSpec& f : files) {
        if (inFolder + f.data.size() > kMaxFolder && !folders.back().files.empty()) {
            folders.emplace_back();
            inFolder = 0;
        }
        inFolder += f.data.size();
        folders.back().files.push_back(std::move(f));
    }
    for (CabFolderSpec& folder : folders) {
        folder.compression = method.compression;
        folder.windowBits = method.windowBits;
    }
    CabinetSet set;
    std::string error;
    if (!WriteCabinetSet(folders, {}, set, error)) {
        ReportError(subject, error);
        return false;
    }
    cabinet = std::move(set.cabinets.front());
    return true;
}

} // namespace zvpack
