// zvpack cab: packs files and folders into one plain cabinet.
#include <cstdio>
#include <string>
#include <vector>

#include "cab_method.h"
#include "commands.h"
#include "host_files.h"
#include "input_files.h"
#include "messages.h"
#include "piece_sources.h"

namespace zvpack {
namespace {

constexpr const char* kCabUsage =
    "usage: zvpack cab -o OUT.cab [--compress METHOD] [--exclude PATTERN] [-q | -v] INPUT...\n"
    "  INPUT is a file (stored under its name), a folder (stored with the paths of\n"
    "  its files below it) or a glob\n"
    "  --compress METHOD      none, mszip[:fast|best] (default), lzx[:15..21][:fast|best] or\n"
    "                         quantum[:10..21][:fast|best] (window 21 and level fast unless given)\n"
    "  --exclude PATTERN      leave out of folders and globs the files and folders whose name\n"
    "                         or path below the input matches PATTERN (*, ?, [...])\n"
    "  -q                     print nothing but errors\n"
    "  -v                     name every file as it is added\n";

int Usage(const char* complaint) {
    return ShowUsage("cab", kCabUsage, complaint);
}

} // namespace

// Words are read in one pass: the last -o and --compress win, and --exclude patterns add to the
// rules taken from the environment. The arguments are checked, then the inputs are collected into
// a file list and packed with progress reports. The output is published only after a successful
// pack.
int RunCabCommand(int argc, char** argv) {
    std::string output, compress = "mszip";
    std::vector<InputSpec> inputs;
    InputRules rules = InputRulesFromEnvironment();
    Verbosity verbosity = Verbosity::Normal;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(nullptr);
        if (a == "-q" || a == "-v") {
            verbosity = a == "-q" ? Verbosity::Quiet : Verbosity::Verbose;
        } else if (a == "-o" || a == "--compress" || a == "--exclude") {
            if (i + 1 >= argc) return Usage(("option " + a + " needs a value").c_str());
            if (a == "--exclude")
                rules.excludes.push_back(argv[++i]);
            else
                (a == "-o" ? output : compress) = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else {
            inputs.push_back({a, {}});
        }
    }
    if (output.empty()) return Usage("no output file (-o OUT.cab)");
    CabMethod method;
    // The method is parsed only to check it; PackCabinet receives the text.
    if (!ParseCabMethod(compress, method))
        return Usage((std::string("--compress takes ") + kCabMethodChoices).c_str());
    if (inputs.empty()) return Usage("no inputs");

    rules.output = output;
    ShowWarnings(verbosity != Verbosity::Quiet);
    WorkReport report(verbosity, "cab");
    std::vector<CabFileSpec> files;
    // A collection failure returns the failure code without showing the usage text.
    if (!CollectInputFiles(inputs, rules, files)) return kExitFailure;
    PackingProgress progress(report);
    progress.Collected(files);
    // Streamed into the temporary file beside the output: the data blocks first, behind room for the
    // cabinet's head, which is written last.
    SafeOutput out;
    OutputCabinetSink sink(out);
    // When Open fails, the && skips PackCabinet. The progress callback receives byte counts as
    // data is encoded.
    const bool packed =
        out.Open(output) &&
        PackCabinet(files, compress, output, sink, [&](std::uint64_t bytes) { progress.Encoded(bytes); });
    // The progress display is cleared on failure as well, before any error exit or the summary.
    report.Clear();
    const std::uint64_t size = out.Size();
    // Commit is reached only after a successful pack, so a failed pack never publishes the output.
    if (!packed || !out.Commit()) return kExitFailure;
    report.Summary(output + ": " + PackingSummary(progress.Files(), progress.Bytes(), size));
    return kExitOk;
}

} // namespace zvpack
