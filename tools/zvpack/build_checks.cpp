// What build checks of a package's plan before it writes anything.
#include "build_checks.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "header_layout.h"
#include "header_parser.h"
#include "messages.h"

namespace zvpack {
namespace {

std::string Landed(const std::string& name, bool flattened) {
    // For "docs\a.txt", this gives "a.txt". Without a backslash, npos + 1 wraps to 0, so the whole
    // name is kept.
    return flattened ? name.substr(name.find_last_of('\\') + 1) : name;
}

bool SameName(const std::string& a, const std::string& b) {
    // Letters are compared without case, as Windows compares file names.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The program part of a command: its first word, or the text between its leading quotes.
std::string ProgramOf(const std::string& command) {
    // For "\"my app.exe\" /s", this gives "my app.exe". Without a closing quote, the length wraps,
    // and the rest of the text is taken.
    if (!command.empty() && command[0] == '"') return command.substr(1, command.find('"', 1) - 1);
    return command.substr(0, command.find(' '));
}

} // namespace

std::string DestinationProblem(const std::string& destination) {
    for (std::size_t i = 0; i < destination.size(); ++i) {
        if (destination[i] != '%') continue;
        // At the end of the text, next is 0, which fails the digit test.
        const char next = i + 1 < destination.size() ? destination[i + 1] : 0;
        if (next < '0' || next > '9')
            return "a \"%\" at character " + std::to_string(i + 1) +
                   " begins no folder variable (%1% to %6%); the package would drop it";
        if (next > '6' || next == '0') {
            const bool closed = i + 2 < destination.size() && destination[i + 2] == '%';
            return "unknown folder variable \"%" + std::string(1, next) + (closed ? "%" : "") +
                   "\" at character " + std::to_string(i + 1) + ": %1% to %6% name the folders";
        }
        // The digit is skipped, along with its closing '%' if there is one. For "%2%\App", i moves
        // from 0 to 3.
        i += 1 + (i + 2 < destination.size() && destination[i + 2] == '%');
    }
    return {};
}

bool CheckLandingPaths(const LandingPlan& plan, const std::vector<std::string>& storedNames) {
    if (!plan.hasDestination || plan.useTemp) return true;
    char folder[zv::kPathBufferSize];
    // The folder variables expand to empty text, so the length found here is the least the path
    // can have on any machine.
    zv::ExpandFolderVariables(plan.destination.c_str(), folder, [](int) { return ""; });
    std::size_t length = std::strlen(folder);
    // Trailing backslashes are dropped because one separator is counted again for each name.
    while (length && folder[length - 1] == '\\')
        --length;
    for (const std::string& name : storedNames) {
        const std::size_t full = length + 1 + Landed(name, plan.flattened).size();
        // The full path must also leave room for the terminating NUL in a buffer of
        // kPathBufferSize characters.
        if (full >= zv::kPathBufferSize) {
            ReportError(name, "its path under the destination \"" + plan.destination + "\" has at least " +
                                  std::to_string(full) + " characters; Windows creates paths of 259 at most");
            return false;
        }
    }
    return true;
}

void WarnAboutPlan(const LandingPlan& plan, const std::vector<std::string>& storedNames) {
    // Asking the user for a destination is enough to silence this warning.
    if (!plan.hasDestination && !plan.hasCommand && !plan.askDestination)
        ReportWarning("build", "no --destination and no --command: the package extracts into a temporary "
                               "folder and deletes it again");
    if (!plan.hasCommand) return;
    const std::string program = ProgramOf(plan.command);
    // The command counts as packed when its program part matches a landed name, ignoring case.
    for (const std::string& name : storedNames)
        if (SameName(Landed(name, plan.flattened), program)) return;
    ReportWarning("build", "--command \"" + program +
                               "\" names no packed file; it must exist on the user's "
                               "machine");
}

} // namespace zvpack
