// The sub-commands of zvpack. Each takes the arguments after its own name and returns an exit code.
#pragma once

namespace zvpack {

// Exit codes of the tool, named once.
enum ExitCode : int {
    kExitOk = 0,      // the command did what was asked
    kExitFailure = 1, // an input could not be read, a check failed, an output could not be written
    kExitUsage = 2,   // the command line was wrong
};

int RunBuildCommand(int argc, char** argv);   // zvpack build -o OUT.exe [options] INPUT...
int RunCabCommand(int argc, char** argv);     // zvpack cab -o OUT.cab [--compress METHOD] INPUT...
int RunListCommand(int argc, char** argv);    // zvpack list FILE [--password TEXT]
int RunExtractCommand(int argc, char** argv); // zvpack extract FILE -d DIR [--password TEXT]
int RunVerifyCommand(int argc, char** argv);  // zvpack verify PACKAGE.exe [--password TEXT]
int RunInfoCommand(int argc, char** argv);    // zvpack info PACKAGE.exe

} // namespace zvpack
