// zvpack: entry point and sub-command dispatch.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

constexpr Command kCommands[] = {
    {"build", zvpack::RunBuildCommand,
     "build -o OUT.exe [options] INPUT...   make a self-extracting package"},
    {"cab", zvpack::RunCabCommand, "cab -o OUT.cab [--compress METHOD] INPUT...   make a plain cabinet"},
    {"list", zvpack::RunListCommand, "list FILE [--password TEXT]   list the files of a cabinet or package"},
    {"extract", zvpack::RunExtractCommand,
     "extract FILE -d DIR [--password TEXT]   extract a cabinet or package into DIR"},
    {"verify", zvpack::RunVerifyCommand,
     "verify PACKAGE.exe [--password TEXT]   check a package and print it"},
};

int PrintUsage(FILE* out) {
    std::fputs("usage: zvpack COMMAND [ARGS]\n", out);
    for (const Command& c : kCommands)
        std::fprintf(out, "  zvpack %s\n", c.usage);
    return zvpack::kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return PrintUsage(stderr);
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintUsage(stdout);
        return zvpack::kExitOk;
    }
    for (const Command& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "zvpack: unknown command '%s'\n", argv[1]);
    return PrintUsage(stderr);
}
