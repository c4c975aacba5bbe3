// zvpack's inputs and the cabinet they are packed into.
#include "input_files.h"

#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host_files.h"
#include "messages.h"
#include "stored_name.h"

namespace zvpack {

namespace fs = std::filesystem;

namespace {

// The name a file is stored under: the target folder, then its name ('\\'-separated).
std::string StoredName(const std::string& target, std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    if (target.empty()) return name;
    return target.back() == '\\' ? target + name : target + '\\' + name;
}

bool Excluded(const InputRules& rules, const std::string& relative) {
    const std::string base = fs::path(relative).filename().string();
    for (const std::string& pattern : rules.excludes)
        if (fnmatch(pattern.c_str(), relative.c_str(), FNM_PATHNAME) == 0 ||
            fnmatch(pattern.c_str(), base.c_str(), 0) == 0)
            return true;
    return false;
}

bool AddInputFile(const std::string& path, const std::string& name, const InputRules& rules,
                  std::vector<CabFileSpec>& files) {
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
    const long long time =
        rules.clampTimes && st.st_mtime > rules.latestTime ? rules.latestTime : st.st_mtime;
    ToDosDateTime(static_cast<std::time_t>(time), f.date, f.time);
    f.attributes = CAB_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) f.attributes |= CAB_ATTRIBUTE_READ_ONLY;
    files.push_back(std::move(f));
    return true;
}

bool AddInputFolder(const std::string& root, const std::string& target, const InputRules& rules,
                    std::vector<CabFileSpec>& files) {
    std::vector<std::pair<std::string, std::string>> found; // stored name, path
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (Excluded(rules, relative)) {
            if (it->is_directory(typeError)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(typeError)) continue;
        found.emplace_back(StoredName(target, relative), it->path().string());
    }
    if (ec) {
        errno = ec.value();
        ReportSystemError(root, "cannot read folder");
        return false;
    }
    std::sort(found.begin(), found.end());
    for (const auto& [name, path] : found)
        if (!AddInputFile(path, name, rules, files)) return false;
    return true;
}

bool AddInput(const std::string& path, const std::string& target, const InputRules& rules,
              std::vector<CabFileSpec>& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        ReportSystemError(path, "cannot read");
        return false;
    }
    return S_ISDIR(st.st_mode)
               ? AddInputFolder(path, target, rules, files)
               : AddInputFile(path, StoredName(target, fs::path(path).filename().string()), rules, files);
}

bool IsGlob(const std::string& path) {
    return path.find_first_of("*?[") != std::string::npos;
}

// The files and folders a glob matches, sorted, those excluded by name left out.
bool AddInputGlob(const std::string& pattern, const std::string& target, const InputRules& rules,
                  std::vector<CabFileSpec>& files) {
    glob_t g{};
    const int status = glob(pattern.c_str(), 0, nullptr, &g);
    std::vector<std::string> matches(g.gl_pathv, g.gl_pathv + g.gl_pathc);
    globfree(&g);
    if (status == GLOB_NOMATCH) {
        ReportError(pattern, "matches no file");
        return false;
    }
    if (status != 0) {
        ReportError(pattern, "cannot read the folders of this pattern");
        return false;
    }
    for (const std::string& path : matches) {
        if (Excluded(rules, fs::path(path).filename().string())) continue;
        if (!AddInput(path, target, rules, files)) return false;
    }
    return true;
}

} // namespace

InputRules InputRulesFromEnvironment() {
    InputRules rules;
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch) {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (*end == 0 && value >= 0) {
            rules.clampTimes = true;
            rules.latestTime = value;
        }
    }
    return rules;
}

bool CollectInputFiles(const std::vector<InputSpec>& inputs, const InputRules& rules,
                       std::vector<CabFileSpec>& files) {
    for (const InputSpec& input : inputs) {
        // A path that exists is taken as it is, even with glob characters in its name.
        struct stat st;
        const bool ok = IsGlob(input.path) && stat(input.path.c_str(), &st) != 0
                            ? AddInputGlob(input.path, input.target, rules, files)
                            : AddInput(input.path, input.target, rules, files);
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

bool CollectInputFiles(const std::vector<std::string>& inputs, std::vector<CabFileSpec>& files) {
    std::vector<InputSpec> specs;
    for (const std::string& path : inputs)
        specs.push_back({path, {}});
    return CollectInputFiles(specs, InputRulesFromEnvironment(), files);
}

bool PackCabinet(std::vector<CabFileSpec> files, const std::string& compress, const std::string& subject,
                 std::vector<std::uint8_t>& cabinet, std::function<void(std::uint64_t)> onBlock) {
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
        folder.level = method.level;
    }
    CabinetSet set;
    std::string error;
    CabWriterOptions options;
    options.onBlock = std::move(onBlock);
    if (!WriteCabinetSet(folders, options, set, error)) {
        ReportError(subject, error);
        return false;
    }
    cabinet = std::move(set.cabinets.front());
    return true;
}

} // namespace zvpack
