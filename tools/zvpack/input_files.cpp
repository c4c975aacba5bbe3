// zvpack's inputs and the cabinet they are packed into.
#include "input_files.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "host_files.h"
#include "messages.h"
#include "stored_name.h"
#include "text_encoding.h"

namespace zvpack {

namespace fs = std::filesystem;

namespace {

// The files found so far, with the paths they were read from for messages.
struct Collected {
    const InputRules& rules;
    fs::path output;    // the output file's canonical path, when it can be told
    fs::path temporary; // and that of the temporary file it is being written through
    // The caller's vector, filled in place; `sources` holds, at the same index as each entry, the
    // path it was read from, so NamesLandApart can name both sources of a clash.
    std::vector<CabFileSpec>& files;
    std::vector<std::string> sources;
};

// The name a file is stored under: the target folder, then its name ('\\'-separated).
std::string StoredName(const std::string& target, std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    // For example, target "app" and relative "bin/a.dll" give "app\bin\a.dll"; a target already
    // ending in '\' gets no second one, and an empty target leaves the name as it is.
    if (target.empty()) return name;
    return target.back() == '\\' ? target + name : target + '\\' + name;
}

bool Excluded(const InputRules& rules, const std::string& relative) {
    const std::string base = fs::path(relative).filename().string();
    // The relative path is matched with FNM_PATHNAME, so '*' does not cross '/', and the base name
    // is matched on its own: "*.tmp" leaves out "sub/x.tmp" through its base name alone.
    for (const std::string& pattern : rules.excludes)
        if (fnmatch(pattern.c_str(), relative.c_str(), FNM_PATHNAME) == 0 ||
            fnmatch(pattern.c_str(), base.c_str(), 0) == 0)
            return true;
    return false;
}

enum class OutputMatch { None, Output, Temporary };

// Whether `path` is the output or the temporary file it is written through.
OutputMatch MatchOutput(const Collected& c, const fs::path& path) {
    // With no output given nothing matches. weakly_canonical resolves "..", "." and links, so an
    // output named by another spelling is still caught; a path that cannot be resolved is taken as
    // an ordinary input.
    if (c.output.empty()) return OutputMatch::None;
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) return OutputMatch::None;
    if (canonical == c.output) return OutputMatch::Output;
    return canonical == c.temporary ? OutputMatch::Temporary : OutputMatch::None;
}

bool AddInputFile(Collected& c, const std::string& path, const std::string& name) {
    const OutputMatch output = MatchOutput(c, path);
    // The temporary name carries this process's id, so it can only be this run's own output in
    // progress: it is skipped without a word.
    if (output == OutputMatch::Temporary) return true;
    if (output == OutputMatch::Output) {
        ReportWarning(path, "left out: it is the output file being written");
        return true;
    }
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
    // Read later, as the cabinet is written; a file that cannot be opened is told now, before writing.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ReportSystemError(path, "cannot open");
        return false;
    }
    close(fd);
    CabFileSpec f;
    f.name = name;
    f.source = path;
    f.sourceSize = static_cast<std::uint64_t>(st.st_size);
    const InputRules& rules = c.rules;
    // Only with clampTimes: with latestTime 1000, a file modified at 2000 is stored at 1000, and
    // one modified at 500 keeps 500.
    const long long time =
        rules.clampTimes && st.st_mtime > rules.latestTime ? rules.latestTime : st.st_mtime;
    ToDosDateTime(static_cast<std::time_t>(time), f.date, f.time);
    f.attributes = CAB_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts, whoever runs zvpack.
    if (!(st.st_mode & S_IWUSR)) f.attributes |= CAB_ATTRIBUTE_READ_ONLY;
    if (IsNonAsciiUtf8(name)) f.attributes |= CAB_ATTRIBUTE_UTF8_NAME;
    c.files.push_back(std::move(f));
    c.sources.push_back(path);
    return true;
}

bool AddInputFolder(Collected& c, const std::string& root, const std::string& target) {
    std::vector<std::pair<std::string, std::string>> found; // stored name, path
    std::vector<fs::path> folders;
    std::set<fs::path> holding; // folders with a file somewhere below them
    std::error_code ec;
    // increment(ec) reports errors through `ec` instead of throwing; the loop stops at the first
    // one, and `ec` is checked once it has ended.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // generic_string gives '/' separators, which the exclude patterns match against;
        // StoredName turns them into '\'.
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (Excluded(c.rules, relative)) {
            // An excluded folder is not descended into, so nothing below it is taken, whatever its
            // own name.
            if (it->is_directory(typeError)) it.disable_recursion_pending();
            continue;
        }
        // Checked before the folder and file tests, which follow links: otherwise a link to a file
        // would be stored as that file.
        if (it->is_symlink(typeError)) {
            ReportWarning(it->path().string(), "symbolic link skipped (a cabinet stores no links)");
            continue;
        }
        if (it->is_directory(typeError)) {
            folders.push_back(it->path());
            continue;
        }
        // Sockets, FIFOs, devices and entries whose type cannot be read are passed over silently.
        if (!it->is_regular_file(typeError)) continue;
        found.emplace_back(StoredName(target, relative), it->path().string());
        // Marks each ancestor until one is already marked or the filesystem root is reached; as
        // earlier files marked their own ancestors, each folder is walked over only once across
        // all files.
        for (fs::path p = it->path().parent_path(); holding.insert(p).second && p != p.parent_path();)
            p = p.parent_path();
    }
    if (ec) {
        errno = ec.value();
        ReportSystemError(root, "cannot read folder");
        return false;
    }
    // Named once, at the outermost empty folder.
    for (const fs::path& folder : folders)
        if (!holding.contains(folder) &&
            (holding.contains(folder.parent_path()) || folder.parent_path() == root))
            ReportWarning(folder.string(), "empty folder dropped (a cabinet stores files only)");
    // Sorted by stored name, with the path breaking ties, so the order does not depend on how the
    // directory happens to be listed.
    std::sort(found.begin(), found.end());
    for (const auto& [name, path] : found)
        if (!AddInputFile(c, path, name)) return false;
    return true;
}

bool AddInput(Collected& c, const std::string& path, const std::string& target) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        ReportSystemError(path, "cannot read");
        return false;
    }
    // stat follows links, so a link named directly is taken as what it points to. A folder's
    // contents are stored under `target` without the folder's own name: input "src" with an empty
    // target stores "src/a.txt" as "a.txt".
    return S_ISDIR(st.st_mode)
               ? AddInputFolder(c, path, target)
               : AddInputFile(c, path, StoredName(target, fs::path(path).filename().string()));
}

bool IsGlob(const std::string& path) {
    return path.find_first_of("*?[") != std::string::npos;
}

// The files and folders a glob matches, sorted, those excluded by name left out.
bool AddInputGlob(Collected& c, const std::string& pattern, const std::string& target) {
    glob_t g{};
    const int status = glob(pattern.c_str(), 0, nullptr, &g);
    // The matches are copied out before globfree releases them; `g` starts zeroed, so a failed
    // glob leaves the copy empty.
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
        // Only the base name of each match is tested against the excludes, where a plain path
        // given by itself is never tested.
        if (Excluded(c.rules, fs::path(path).filename().string())) continue;
        if (!AddInput(c, path, target)) return false;
    }
    return true;
}

// Where a stored name lands: as it is, or its file name alone when folders are flattened. Compared
// without case, as Windows compares names.
std::string LandingKey(const std::string& name, bool flattened) {
    // With no '\', npos + 1 wraps to 0 and the whole name is kept: "a\b\C.txt" flattened gives
    // "c.txt".
    std::string key = flattened ? name.substr(name.find_last_of('\\') + 1) : name;
    for (char& ch : key)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return key;
}

bool NamesLandApart(const Collected& c) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < c.files.size(); ++i)
        keys.emplace_back(LandingKey(c.files[i].name, c.rules.flattened), i);
    // Sorting puts equal keys side by side, so one pass over neighbours finds every clash.
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].first != keys[i - 1].first) continue;
        const std::size_t a = keys[i - 1].second, b = keys[i].second;
        const std::string both = c.sources[a] + " and " + c.sources[b];
        // Names that differ and collide only once flattened (or only in case) get the flattening
        // message; any other clash is a same-name clash.
        if (c.files[a].name != c.files[b].name && c.rules.flattened)
            ReportError(both,
                        "both land as \"" + keys[i].first +
                            "\" when sub-folders are flattened; give --keep-folders to keep their folders");
        else
            ReportError(both, "both would be stored as \"" + c.files[b].name + "\"");
        // Only the first clash is reported.
        return false;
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
        // Taken only when the whole text is a non-negative decimal number: "12abc" or "-5" leave
        // the times as they are.
        if (*end == 0 && value >= 0) {
            rules.clampTimes = true;
            rules.latestTime = value;
        }
    }
    return rules;
}

bool CollectInputFiles(const std::vector<InputSpec>& inputs, const InputRules& rules,
                       std::vector<CabFileSpec>& files) {
    Collected c{rules, {}, {}, files, {}};
    std::error_code ec;
    // Errors are ignored: a failed weakly_canonical leaves c.output empty, and MatchOutput then
    // matches nothing. The temporary name is the one SafeOutput::Open would make in this process.
    if (!rules.output.empty()) {
        c.output = fs::weakly_canonical(rules.output, ec);
        c.temporary = fs::weakly_canonical(TemporaryNameFor(rules.output), ec);
    }
    for (const InputSpec& input : inputs) {
        // A path that exists is taken as it is, even with glob characters in its name.
        struct stat st;
        // For example, an existing file "a[1].txt" is taken as it is; when it does not exist, the
        // name is globbed.
        const bool ok = IsGlob(input.path) && stat(input.path.c_str(), &st) != 0
                            ? AddInputGlob(c, input.path, input.target)
                            : AddInput(c, input.path, input.target);
        if (!ok) return false;
    }
    // The clash check runs once every input is in, so clashes across inputs are found too.
    return NamesLandApart(c);
}

bool PackCabinet(const std::vector<CabFileSpec>& files, const std::string& compress,
                 const std::string& subject, CabinetSink& sink, std::function<void(std::uint64_t)> onBlock) {
    // A folder entry counts its data blocks in 16 bits: a new folder starts before one would pass that.
    constexpr std::uint64_t kMaxFolder = std::uint64_t{0xFFFF} * CAB_MAX_BLOCK_SIZE;
    CabMethod method;
    if (!ParseCabMethod(compress, method)) {
        ReportError(subject, "unknown compression " + compress + " (" + kCabMethodChoices + ")");
        return false;
    }
    // One folder to start with, so an empty file list still gives the writer a single folder with
    // no files.
    std::vector<CabFolderSpec> folders(1);
    std::uint64_t inFolder = 0;
    for (const CabFileSpec& f : files) {
        if (f.Size() > kMaxFolder) {
            ReportError(f.source.empty() ? f.name : f.source,
                        "larger than a cabinet folder holds (" + std::to_string(kMaxFolder) + " bytes)");
            return false;
        }
        // An empty folder takes the next file whatever its size; the check above already keeps
        // that file within kMaxFolder.
        if (inFolder + f.Size() > kMaxFolder && !folders.back().files.empty()) {
            folders.emplace_back();
            inFolder = 0;
        }
        inFolder += f.Size();
        folders.back().files.push_back(f);
    }
    for (CabFolderSpec& folder : folders) {
        folder.compression = method.compression;
        folder.windowBits = method.windowBits;
        folder.level = method.level;
    }
    std::string error;
    CabWriterOptions options;
    options.onBlock = std::move(onBlock);
    if (!WriteCabinetStream(folders, options, sink, error)) {
        // An empty error gets no message here.
        if (!error.empty()) ReportError(subject, error);
        return false;
    }
    return true;
}

} // namespace zvpack
