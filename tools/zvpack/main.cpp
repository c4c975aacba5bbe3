// zvpack: entry point and sub-command dispatch.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "install_paths.h"

namespace {

// `run` gets only the arguments after the command name, and `usage` is the text printed after
// "zvpack " in the top-level usage, which may run over several lines.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

// Each command's line of the top-level usage: its arguments as its own usage text begins, and what it does.
constexpr Command kCommands[] = {
    {"build", zvpack::RunBuildCommand,
     "build -o OUT.exe [options] INPUT...\n      make a self-extracting package\n"
     "  zvpack build PROJECT.ini [options] [INPUT...]\n      the same, described by a project file"},
    {"cab", zvpack::RunCabCommand,
     "cab -o OUT.cab [--compress METHOD] [--exclude PATTERN] [-q | -v] INPUT...\n      make a plain cabinet"},
    {"list", zvpack::RunListCommand,
     "list FILE [--password TEXT | --password-file FILE]\n      list the files of a cabinet or package"},
    {"extract", zvpack::RunExtractCommand,
     "extract FILE [-d DIR] [--password TEXT | --password-file FILE] [-q | -v]\n"
     "      extract a cabinet or package into DIR"},
    {"verify", zvpack::RunVerifyCommand,
     "verify PACKAGE.exe [--password TEXT | --password-file FILE] [-q]\n      check a package and print it"},
    {"info", zvpack::RunInfoCommand,
     "info PACKAGE.exe\n      print a package's header and pieces without checking them"},
};

// Always returns the usage exit code: a missing or unknown command passes it on as the exit
// status, while --help discards it and exits with kExitOk.
int PrintUsage(FILE* out) {
    std::fputs("usage: zvpack COMMAND [ARGS]\n", out);
    for (const Command& c : kCommands)
        std::fprintf(out, "  zvpack %s\n", c.usage);
    std::fputs("  zvpack --version\n      print the version and the stub build uses by default\n"
               "Every command takes --help. Exit codes: 0 done, 1 failed (an input could not be read,\n"
               "a check failed, an output could not be written), 2 wrong command line or project file.\n",
               out);
    return zvpack::kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // With no command at all, the usage goes to stderr and the exit status marks a wrong command
    // line.
    if (argc < 2) return PrintUsage(stderr);
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintUsage(stdout);
        return zvpack::kExitOk;
    }
    if (!std::strcmp(argv[1], "--version")) {
        // The stub build copies by default: where zvpack found it (installed, or the build tree's).
        const std::string stub = zvpack::FindDataFile("zvsfx.exe", ZV_DEFAULT_STUB);
        // An empty path from FindDataFile means no stub was found.
        std::printf("zvpack %s\nstub: %s\n", ZV_VERSION, stub.empty() ? "none found" : stub.c_str());
        return zvpack::kExitOk;
    }
    // Names match exactly and case-sensitively; the program name and the command are stripped, so
    // `zvpack list a.cab -v` hands RunListCommand argc 2 and argv {"a.cab", "-v"}.
    for (const Command& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 2, argv + 2);
    // An unknown command gets one error line, then the full usage on stderr.
    std::fprintf(stderr, "zvpack: unknown command '%s'\n", argv[1]);
    return PrintUsage(stderr);
}
