// zvpack build's command line.
#include "build_options.h"

#include <cstdlib>

#include "build_checks.h"
#include "cab_method.h"
#include "header_layout.h"
#include "messages.h"
#include "package_file.h"

namespace zvpack {
namespace {

constexpr const char* kBuildUsage =
    "usage: zvpack build -o OUT.exe [options] INPUT...\n"
    "  --stub PATH            the stub to copy (default: the one built beside zvpack)\n"
    "  --title TEXT           package title (message captions, wizard caption)\n"
    "  --prompt TEXT          Yes/No question asked before anything else\n"
    "  --licence FILE         licence text shown on the licence page\n"
    "  --welcome FILE         welcome text (plain or RTF), a blob\n"
    "  --language FILE        language file that words the interface, a blob\n"
    "  --extension FILE       extension library loaded at start-up, a blob\n"
    "  --entry-points N       extension entry points to resolve: bit 0 PackageStartup,\n"
    "                         bit 1 UnpackFile, bit 2 PackageShutdown (written after the blobs)\n"
    "  --blob-compress KIND   szdd (default) or none, for the blob options after it; none stores\n"
    "                         the file as it is, so an SZDD file made elsewhere is expanded by the stub\n"
    "  --password TEXT        protect the package: store the password's digest and encipher every\n"
    "                         piece (1 to 127 printable ASCII characters)\n"
    "  --password-file FILE   the same, the password read from the file's first line\n"
    "  --command TEXT         program or document run after extraction\n"
    "  --args TEXT            arguments for the command\n"
    "  --destination TEXT     default destination; %1%..%6% name well-known folders\n"
    "  --ask-destination      show the destination page\n"
    "  --use-temp             extract into the temporary staging folder\n"
    "  --keep-folders         keep the folder paths stored in the cabinet\n"
    "  --show N               window state of the command: 0 normal, 1 minimised, 2 maximised, 3 its own\n"
    "  --options N            option flags byte (bit 0 keep folders, bit 1 no welcome page)\n"
    "  --compress METHOD      none, mszip, lzx[:15..21] or quantum[:10..21] (default mszip)\n"
    "  --piece FILE.cab       add a ready-made stand-alone cabinet as a piece, unchanged\n"
    "  --max-piece SIZE       split the inputs over pieces of at most SIZE bytes (K, M or G after it\n"
    "                         for KiB, MiB, GiB); a file never spans two pieces, a larger one gets its own\n"
    "  --record TAG:TEXT      raw text record (tag 0..127), after the records above\n"
    "  --record-byte TAG:N    raw byte record (tag 128..255)\n"
    "  --icon FILE.ico        the package's icon\n"
    "  --side-image FILE.bmp  the wizard's side bitmap: 164x314 pixels, 24 bits, no colour table\n"
    "  --header-image FILE.bmp\n"
    "                         the wizard's header bitmap: 180x75 pixels, 8 bits, 256 colours\n"
    "  --version-info KEY=VALUE\n"
    "                         a version text: product, company, version (1.2.3.4), description, or\n"
    "                         a version block name such as LegalCopyright (repeatable)\n"
    "  --no-crc-table         leave out the pieces' CRC-32 table\n"
    "  --raw-signature TEXT   write TEXT in place of the header signature (damaged packages for tests)\n"
    "  --raw-tail HEX         append raw bytes behind the records (damaged packages for tests)\n"
    "  --raw-piece FILE       add a file as a piece without checking it (damaged packages for tests)\n";

bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 0);
    return *end == 0 && value <= max;
}

bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned long v;
        if (!ParseNumber("0x" + text.substr(i, 2), 0xFF, v)) return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

// TAG:VALUE with the tag in [lowTag, highTag].
bool SplitTagged(const std::string& text, unsigned long lowTag, unsigned long highTag, std::uint8_t& tag,
                 std::string& value) {
    const auto colon = text.find(':');
    unsigned long t;
    if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), highTag, t) || t < lowTag)
        return false;
    tag = static_cast<std::uint8_t>(t);
    value = text.substr(colon + 1);
    return true;
}

// A byte count with an optional K, M or G (powers of 1024) behind it.
bool ParseSize(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    const std::string unit = end;
    const int shift = unit.empty()                 ? 0
                      : unit == "K" || unit == "k" ? 10
                      : unit == "M"                ? 20
                      : unit == "G"                ? 30
                                                   : -1;
    if (shift < 0 || value == 0 || value > (0xFFFFFFFFull >> shift)) return false;
    value <<= shift;
    return true;
}

using Source = RecordRequest::Source;

RecordRequest Text(std::uint8_t tag, const std::string& text) {
    return {Source::Text, tag, text};
}
RecordRequest Byte(std::uint8_t tag, std::uint8_t value) {
    return {Source::Byte, tag, {}, value};
}

} // namespace

int ShowBuildUsage(const char* complaint) {
    return ShowUsage("build", kBuildUsage, complaint);
}

std::string ParseBuildArguments(int argc, char** argv, const std::string& defaultStub, BuildOptions& o) {
    o.stub = defaultStub;
    std::vector<RecordRequest> raw; // --record and --record-byte, kept in command-line order
    bool keepFolders = false;
    bool szddBlobs = true; // --blob-compress, for the blob options that follow it
    int optionFlags = -1;
    int entryPoints = -1;
    std::vector<std::string> args(argv, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        unsigned long n;
        std::uint8_t tag;
        if (a == "--help" || a == "-h") {
            o.help = true;
            return {};
        }
        if (a == "--ask-destination") {
            o.records.push_back(Byte(zv::TAG_ASK_DESTINATION, 1));
        } else if (a == "--use-temp") {
            o.records.push_back(Byte(zv::TAG_USE_TEMP_FOLDER, 1));
        } else if (a == "--keep-folders") {
            keepFolders = true;
        } else if (a == "--no-crc-table") {
            o.header.crcTable = false;
        } else if (a.rfind("--", 0) != 0 && a != "-o") {
            o.inputs.push_back(a);
        } else if (!value(v)) {
            return "option " + a + " needs a value";
        } else if (a == "-o") {
            o.output = v;
        } else if (a == "--stub") {
            o.stub = v;
        } else if (a == "--title") {
            o.records.push_back(Text(zv::TAG_TITLE, v));
        } else if (a == "--prompt") {
            o.records.push_back(Text(zv::TAG_PROMPT_TEXT, v));
        } else if (a == "--licence") {
            o.records.push_back({Source::File, zv::TAG_LICENCE_TEXT, v});
        } else if (a == "--welcome" || a == "--language" || a == "--extension") {
            const std::uint8_t blob = a == "--welcome"    ? zv::TAG_WELCOME_TEXT
                                      : a == "--language" ? zv::TAG_LANGUAGE_FILE
                                                          : zv::TAG_EXTENSION_LIBRARY;
            o.records.push_back({Source::Blob, blob, v, 0, szddBlobs});
        } else if (a == "--entry-points") {
            if (!ParseNumber(v, 255, n)) return "--entry-points takes a number from 0 to 255";
            entryPoints = static_cast<int>(n);
        } else if (a == "--blob-compress") {
            if (v != "szdd" && v != "none") return "--blob-compress takes szdd or none";
            szddBlobs = v == "szdd";
        } else if (a == "--password" || a == "--password-file") {
            const std::string file = v;
            if (a == "--password-file" && !ReadPasswordFile(file, v)) {
                o.failed = true;
                return {};
            }
            std::string why;
            if (!UsablePassword(v, why)) return a + ": " + why;
            o.protect = true;
            o.password = v;
        } else if (a == "--command") {
            o.records.push_back(Text(zv::TAG_COMMAND, v));
        } else if (a == "--args") {
            o.records.push_back(Text(zv::TAG_COMMAND_ARGUMENTS, v));
        } else if (a == "--destination") {
            if (v.size() > zv::kPathBufferSize - 1) return "--destination: at most 259 characters";
            if (const std::string why = DestinationProblem(v); !why.empty()) return "--destination: " + why;
            // The destination goes first so that --ask-destination and --use-temp take effect.
            o.records.insert(o.records.begin(), Text(zv::TAG_DESTINATION, v));
        } else if (a == "--show") {
            if (!ParseNumber(v, zv::SHOW_CODE_AS_RECEIVED, n))
                return "--show takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)";
            o.records.push_back(Byte(zv::TAG_SHOW_CODE, static_cast<std::uint8_t>(n)));
        } else if (a == "--options") {
            if (!ParseNumber(v, 255, n)) return "--options takes a number from 0 to 255";
            optionFlags = static_cast<int>(n);
        } else if (a == "--compress") {
            CabMethod method;
            if (!ParseCabMethod(v, method)) return std::string("--compress takes ") + kCabMethodChoices;
            o.pieces.compress = v;
        } else if (a == "--piece") {
            o.pieces.cabinetPieces.push_back(v);
        } else if (a == "--max-piece") {
            if (!ParseSize(v, o.pieces.maxPiece))
                return "--max-piece takes a size from 1 byte to 4G-1 (K, M or G after it)";
        } else if (a == "--raw-piece") {
            o.pieces.rawPieces.push_back(v);
        } else if (a == "--icon") {
            o.branding.icon = v;
        } else if (a == "--side-image") {
            o.branding.sideImage = v;
        } else if (a == "--header-image") {
            o.branding.headerImage = v;
        } else if (a == "--version-info") {
            std::pair<std::string, std::string> text;
            if (const std::string why = ParseVersionInfo(v, text); !why.empty()) return why;
            o.branding.versionInfo.push_back(text);
        } else if (a == "--record") {
            if (!SplitTagged(v, 0, 127, tag, v)) return "--record takes TAG:TEXT with a tag from 0 to 127";
            raw.push_back(Text(tag, v));
        } else if (a == "--record-byte") {
            if (!SplitTagged(v, 128, 255, tag, v) || !ParseNumber(v, 255, n))
                return "--record-byte takes TAG:N with a tag from 128 to 255 and N from 0 to 255";
            raw.push_back(Byte(tag, static_cast<std::uint8_t>(n)));
        } else if (a == "--raw-signature") {
            o.header.signature = v;
        } else if (a == "--raw-tail") {
            if (!ParseHex(v, o.header.rawTail)) return "--raw-tail takes an even number of hex digits";
        } else {
            return "unknown option " + a;
        }
    }
    if (o.output.empty()) return "no output file (-o OUT.exe)";
    if (o.stub.empty()) return "no stub (--stub PATH)";
    if (o.inputs.empty() && o.pieces.cabinetPieces.empty() && o.pieces.rawPieces.empty())
        return "no inputs: give files, folders or --piece FILE.cab";

    if (keepFolders) {
        o.records.push_back(Text(zv::TAG_KEEP_FOLDERS, "1"));
        if (optionFlags < 0) optionFlags = 0;
        optionFlags |= zv::OPTION_KEEP_FOLDERS;
    }
    if (optionFlags >= 0)
        o.records.push_back(Byte(zv::TAG_OPTION_FLAGS, static_cast<std::uint8_t>(optionFlags)));
    if (o.protect) o.records.push_back({Source::PasswordDigest, zv::TAG_PASSWORD_DIGEST, {}});
    // After the library's record, and last of the records that set the stub's parse status.
    if (entryPoints >= 0)
        o.records.push_back(Byte(zv::TAG_ENTRY_POINT_MASK, static_cast<std::uint8_t>(entryPoints)));
    o.records.insert(o.records.end(), raw.begin(), raw.end());
    // Files keep their folders only with both the keep-folders record and the option bit.
    bool keepRecord = false;
    for (const RecordRequest& r : o.records)
        keepRecord |= r.tag == zv::TAG_KEEP_FOLDERS;
    o.pieces.input.output = o.output;
    o.pieces.input.flattened = !keepRecord || optionFlags < 0 || !(optionFlags & zv::OPTION_KEEP_FOLDERS);
    return {};
}

} // namespace zvpack
