// zvpack build's command line, read into a BuildOptions record before anything is built. The header
// records keep the order the command line gives them (the stub acts on some of them in order); a record
// whose bytes come from a file only names the file here: the build reads it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "branding.h"
#include "package_writer.h"
#include "piece_sources.h"

namespace zvpack {

// A header record the command line asks for.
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
    std::vector<std::string> inputs;
    bool protect = false; // --password: encipher the pieces with `password`
    std::string password;
    bool help = false;   // --help: nothing else was read
    bool failed = false; // the password file could not be read (reported)
};

// Reads the arguments after "build" into `out`, `defaultStub` standing for the stub until --stub names
// another; returns the complaint for the usage text, or an empty text.
std::string ParseBuildArguments(int argc, char** argv, const std::string& defaultStub, BuildOptions& out);

// Prints the usage of build as ShowUsage does and returns the exit code.
int ShowBuildUsage(const char* complaint);

} // namespace zvpack
