// zvpack cab: packs files and folders into one plain cabinet.
#include <cstdio>
#include <string>
#include <vector>

#include "cab_method.h"
#include "commands.h"
#include "host_files.h"
#include "input_files.h"
#include "messages.h"

namespace zvpack {
namespace {

constexpr const char* kCabUsage = "usage: zvpack cab -o OUT.cab [--compress METHOD] INPUT...\n"
                                  "  INPUT is a file (stored under its name) or a folder (stored with the\n"
                                  "  paths of its files below it)\n";

int Usage(const char* complaint) {
    return ShowUsage("cab", kCabUsage, complaint);
}

} // namespace

int RunCabCommand(int argc, char** argv) {
    std::string output, compress = "mszip";
    std::vector<std::string> inputs;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(nullptr);
        if (a == "-o" || a == "--compress") {
            if (i + 1 >= argc) return Usage(("option " + a + " needs a value").c_str());
            (a == "-o" ? output : compress) = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else {
            inputs.push_back(a);
        }
    }
    if (output.empty()) return Usage("no output file (-o OUT.cab)");
    CabMethod method;
    if (!ParseCabMethod(compress, method))
        return Usage((std::string("--compress takes ") + kCabMethodChoices).c_str());
    if (inputs.empty()) return Usage("no inputs");

    std::vector<CabFileSpec> files;
    std::vector<std::uint8_t> cabinet;
    if (!CollectInputFiles(inputs, {output, false}, files) ||
        !PackCabinet(std::move(files), compress, output, cabinet) || !WriteWholeFile(output, cabinet))
        return kExitFailure;
    return kExitOk;
}

} // namespace zvpack
