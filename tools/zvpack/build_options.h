// zvpack build's options, read into a BuildOptions record before anything is built, from the command
// line and from a project file (see project_file.h). Every option is declared once, in the table of
// build_options.cpp: its command-line spelling, its project-file key, what value it takes, whether a
// command line replaces the project file's value, and its help line. The usage text, the man page and
// the shell completion are made from that table.
//
// The header records keep the order the options give them (the stub acts on some of them in order); a
// record whose bytes come from a file only names the file here: the build reads it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "branding.h"
#include "messages.h"
#include "package_writer.h"
#include "piece_sources.h"

namespace zvpack {

// A header record the options ask for.
struct RecordRequest {
    enum class Source : std::uint8_t {
        Text,           // `value` as it stands
        Byte,           // `byte`
        File,           // the bytes of the file named by `value`
        Blob,           // the bytes of the file named by `value`, SZDD-compressed when `szdd`
        PasswordDigest, // the digest of the package's password
    };
    Source source;
    std::uint8_t tag;
    std::string value;
    std::uint8_t byte = 0;
    bool szdd = false;
};

struct BuildOptions {
    std::string output;
    std::string stub;
    HeaderSpec header;                  // its records are made from `records` by the build
    std::vector<RecordRequest> records; // in the order they are written
    PieceOptions pieces;
    BrandingOptions branding; // --icon, --side-image, --header-image, --version-info
    std::vector<InputSpec> inputs;
    bool languageGiven = false; // --language FILE or --language none; otherwise the English file is embedded
    bool protect = false;       // --password: encipher the pieces with `password`
    std::string password;
    Verbosity verbosity = Verbosity::Normal;
    bool help = false;   // --help: nothing else was read
    bool failed = false; // a file could not be read (reported)
};

// The --language value that leaves the package without a language file.
inline constexpr const char* kNoLanguageFile = "none";

// What an option's value is.
enum class OptionValue : std::uint8_t {
    None,   // a switch; in a project file `yes`/`no` (also true/false, on/off, 1/0)
    Text,   // taken as it stands
    Path,   // a file or folder; in a project file relative to the file's folder
    Number, // a number, decimal or 0x-hexadecimal
};

// One option of zvpack build.
struct BuildOptionInfo {
    const char* flag;      // on the command line: "--title"
    const char* key;       // in a project file's [package] section: "title"; nullptr: command line only
    OptionValue value;     // what follows the flag (or the key's `=`)
    const char* valueName; // the value's name in the usage text: "TEXT"
    bool repeats;          // may be given many times, each adding to the last; otherwise the last one counts
                           // and a command line replaces the project file's value
    const char* help;      // its line in the usage text (`\n` continues it on a following line)
};

// Every option of build, in the order of the usage text.
const std::vector<BuildOptionInfo>& BuildOptionTable();
// The option with this command-line flag or project-file key, or nullptr.
const BuildOptionInfo* FindBuildOptionByFlag(const std::string& flag);
const BuildOptionInfo* FindBuildOptionByKey(const std::string& key);

// One option as given: by the command line (no `file`) or by a project file's line.
struct GivenOption {
    const BuildOptionInfo* option; // nullptr: an input (a file, folder or glob, and `target`)
    std::string value = {};
    std::string target = {}; // of an input: the folder it is stored under ('\'-separated), or empty
    std::string file = {};   // the project file that gave it, or empty for the command line
    int line = 0;
};

// The command line of build, before it is applied.
struct BuildArguments {
    std::vector<GivenOption> given; // in their order
    std::string project;            // a first word ending in ".ini": the project file
    bool help = false;              // --help or -h: the words after it were not read
};

// Reads the command-line words after "build" into `out`. Returns the complaint for the usage text, or
// an empty text.
std::string ReadBuildArguments(int argc, char** argv, BuildArguments& out);

// The options of the project file followed by those of the command line, the project file's value of a
// non-repeating option dropped where the command line gives that option too.
std::vector<GivenOption> MergeGivenOptions(const std::vector<GivenOption>& fromFile,
                                           const std::vector<GivenOption>& fromCommandLine);

// Applies given options to `out`, `defaultStub` standing for the stub until one is named, and checks
// that the result can be built. Returns the complaint: of a project file's line as `file:line: text`
// (with `fileError` set), of the command line as the usage text shows it; or an empty text.
std::string ApplyBuildOptions(const std::vector<GivenOption>& given, const std::string& defaultStub,
                              BuildOptions& out, bool& fileError);

// Reads the arguments after "build" into `out` without reading a project file (a first word ending in
// ".ini" is taken as an input); returns the complaint, or "".
std::string ParseBuildArguments(int argc, char** argv, const std::string& defaultStub, BuildOptions& out);

// The usage text of build, made from the table.
std::string BuildUsageText();
// Prints the usage of build as ShowUsage does and returns the exit code.
int ShowBuildUsage(const char* complaint);

} // namespace zvpack
