// Project files for zvpack build.
#include "project_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zvpack {
namespace {

namespace fs = std::filesystem;

// Strips blanks, tabs and carriage returns from both ends, so CRLF lines parse like LF lines; an
// all-blank text gives an empty string.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Serves for whole lines and for the text left after a closing ']' or quote: nothing, or text
// starting with ';' or '#', counts as a comment.
bool IsComment(const std::string& line) {
    return line.empty() || line[0] == ';' || line[0] == '#';
}

// A value without its comment (` ;` or ` #` after blanks) and, when quoted, without its quotes.
bool CleanValue(std::string value, std::string& out) {
    value = Trim(value);
    // A quoted value ends at the next quote, with no escaping, and may be followed only by blanks
    // or a comment, so `"a b" ; x` gives `a b`.
    if (!value.empty() && value[0] == '"') {
        const std::size_t close = value.find('"', 1);
        if (close == std::string::npos) return false;
        const std::string after = Trim(value.substr(close + 1));
        if (!IsComment(after)) return false;
        out = value.substr(1, close - 1);
        return true;
    }
    // The scan starts at 1 and needs a blank before the sign, so `a#b` stays whole and a value
    // starting with ';' keeps it, while `x ; note` gives `x`.
    for (std::size_t at = 1; at < value.size(); ++at)
        if ((value[at] == ';' || value[at] == '#') && (value[at - 1] == ' ' || value[at - 1] == '\t')) {
            value = Trim(value.substr(0, at));
            break;
        }
    out = value;
    return true;
}

// A path of the file made whole: relative to the project file's folder.
std::string FromProjectFolder(const fs::path& folder, const std::string& path) {
    // Only a leading '/' marks a path as absolute; empty paths, and a project path with no folder
    // part, pass through unchanged.
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    return (folder / path).string();
}

// `SOURCE` or `SOURCE -> TARGET`; the target '\'-separated, without separators at its ends.
void SplitInput(const std::string& value, std::string& source, std::string& target) {
    const std::size_t arrow = value.rfind("->");
    source = Trim(value.substr(0, arrow));
    target = arrow == std::string::npos ? "" : Trim(value.substr(arrow + 2));
    for (char& c : target)
        if (c == '/') c = '\\';
    const std::size_t first = target.find_first_not_of('\\');
    target =
        first == std::string::npos ? "" : target.substr(first, target.find_last_not_of('\\') - first + 1);
}

} // namespace

bool ParseProjectText(const std::string& text, const std::string& path, std::vector<GivenOption>& given,
                      std::string& error) {
    const fs::path folder = fs::path(path).parent_path();
    std::istringstream in(text);
    std::string raw, section;
    // Each non-repeating option with the line it first appeared on, for the duplicate message;
    // keyed by option, so all version-info.* fields share one entry.
    std::vector<std::pair<const BuildOptionInfo*, int>> seen; // options that may be given once
    // number counts every physical line, blank and comment lines included, so error positions
    // match the file.
    for (int number = 1; std::getline(in, raw); ++number) {
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        const std::string line = Trim(raw);
        if (IsComment(line)) continue;
        // line is not empty here, since IsComment passed over empty lines.
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string::npos || !IsComment(Trim(line.substr(close + 1))))
                return fail("expected [SECTION]");
            section = Trim(line.substr(1, close - 1));
            if (section != "package" && section != "files")
                return fail("unknown section [" + section + "]; the sections are [package] and [files]");
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) return fail("expected KEY = VALUE");
        const std::string key = Trim(line.substr(0, equals));
        std::string value;
        if (section.empty()) return fail(key + " comes before [package] or [files]");
        if (!CleanValue(line.substr(equals + 1), value)) return fail("a quoted value has no closing quote");
        // A quoted empty value `""` is refused here as well.
        if (value.empty()) return fail(key + " needs a value");
        if (section == "files" && key == "add") {
            // An add entry carries no option pointer; its source goes into value and its target,
            // possibly empty, into target.
            GivenOption input{nullptr, {}, {}, path, number};
            SplitInput(value, input.value, input.target);
            if (input.value.empty()) return fail("add needs a file, folder or glob before ->");
            input.value = FromProjectFolder(folder, input.value);
            given.push_back(input);
            continue;
        }
        // The version texts take one key per field: version-info.KEY = VALUE.
        const std::string kVersionInfo = "version-info.";
        // The key must be longer than the prefix, so a bare `version-info.` is looked up as
        // itself; `version-info.Title = X` becomes option version-info with value `Title=X`.
        const bool versionField = key.size() > kVersionInfo.size() && key.starts_with(kVersionInfo);
        if (versionField) value = key.substr(kVersionInfo.size()) + "=" + value;
        const BuildOptionInfo* option = FindBuildOptionByKey(versionField ? "version-info" : key);
        // In [files] only add, exclude and piece are accepted; [package] accepts every option the
        // table knows, these two included.
        const bool filesKey = option && (key == "exclude" || key == "piece");
        if (!option || (section == "files" && !filesKey))
            return fail("unknown key " + key + " in [" + section + "]");
        if (!option->repeats) {
            for (const auto& [earlier, firstLine] : seen)
                if (earlier == option)
                    return fail(key + " is given twice (first on line " + std::to_string(firstLine) + ")");
            seen.emplace_back(option, number);
        }
        // The no-language marker is kept as written instead of being joined to the project folder.
        const bool noLanguage = key == "language" && value == kNoLanguageFile;
        if (option->value == OptionValue::Path && !noLanguage) value = FromProjectFolder(folder, value);
        given.push_back({option, value, {}, path, number});
    }
    return true;
}

bool ReadProjectFile(const std::string& path, std::vector<GivenOption>& given, std::string& error) {
    // The whole file is read as bytes and parsed as one text; the path starts every error message.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseProjectText(text.str(), path, given, error);
}

} // namespace zvpack
