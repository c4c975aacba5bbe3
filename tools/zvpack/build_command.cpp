// zvpack build: writes a package from the stub, header options and inputs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cab_writer.h"
#include "commands.h"
#include "header_layout.h"
#include "host_files.h"
#include "package_file.h"
#include "package_limits.h"
#include "package_reader.h"
#include "package_writer.h"
#include "password_digest.h"
#include "piece_sources.h"
#include "szdd_codec.h"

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
    "  --piece FILE.cab       add a ready-made cabinet as a piece, unchanged\n"
    "  --record TAG:TEXT      raw text record (tag 0..126), after the records above\n"
    "  --record-byte TAG:N    raw byte record (tag 128..255)\n"
    "  --no-crc-table         leave out the pieces' CRC-32 table\n"
    "  --no-header-crc        leave out the header's integrity record (tag 127, the header block's\n"
    "                         CRC-32), as packages made before it had none\n"
    "  --raw-signature TEXT   write TEXT in place of the header signature (damaged packages for tests)\n"
    "  --raw-tail HEX         append raw bytes behind the records (damaged packages for tests)\n";

int Usage(const char* complaint) {
    if (complaint) std::fprintf(stderr, "zvpack: build: %s\n", complaint);
    std::fputs(kBuildUsage, complaint ? stderr : stdout);
    return complaint ? kExitUsage : kExitOk;
}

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

struct BuildOptions {
    std::string output;
    std::string stub = ZV_DEFAULT_STUB;
    HeaderSpec header;     // standard records, in the order the stub needs them
    HeaderSpec rawRecords; // --record and --record-byte, kept in command-line order
    bool keepFolders = false;
    int optionFlags = -1;
    PieceOptions pieces;
    std::vector<std::string> inputs;
    bool szddBlobs = true; // --blob-compress, for the blob options that follow it
    int entryPoints = -1;
    bool protect = false;
    std::string password;
};

bool AddFileRecord(HeaderSpec& spec, std::uint8_t tag, const std::string& path) {
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data)) return false;
    if (!AddPayloadRecord(spec, tag, data)) {
        ReportError(path, "too large for a header record (65535 bytes at most)");
        return false;
    }
    return true;
}

// A blob record: the file's bytes as the stub's LZ expansion reads them, SZDD-compressed or as they are.
bool AddBlobRecord(HeaderSpec& spec, std::uint8_t tag, const std::string& path, bool szdd) {
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data)) return false;
    if (szdd) {
        if (data.size() > 0xFFFFFFFFu) {
            ReportError(path, "too large for a blob");
            return false;
        }
        const std::string name = path.substr(path.find_last_of('/') + 1);
        data = SzddCompress(data, name.empty() ? 0 : static_cast<std::uint8_t>(name.back()));
    }
    if (!AddPayloadRecord(spec, tag, data)) {
        ReportError(path, "too large for a header record: " + std::to_string(data.size()) + " bytes" +
                              (szdd ? " compressed" : "") + ", 65535 at most");
        return false;
    }
    return true;
}

bool AddText(HeaderSpec& spec, std::uint8_t tag, const std::string& text) {
    if (AddTextRecord(spec, tag, text)) return true;
    ReportError("build", "a text is too long for a header record (65535 bytes at most)");
    return false;
}

// The stub must end where its section table says, or the package would not be found.
bool CheckStub(const std::string& path, const std::vector<std::uint8_t>& stub) {
    if (ImageEndOf(stub.data(), stub.size()) == stub.size()) return true;
    ReportError(path, "not a stripped stub: its image does not end at the end of the file");
    return false;
}

// Record 12: the password's digest as eight hexadecimal digits.
std::string DigestText(const std::string& password) {
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    char text[16];
    std::snprintf(text, sizeof text, "%08X",
                  zv::PasswordDigestOf(table, reinterpret_cast<const std::uint8_t*>(password.data()),
                                       static_cast<std::uint32_t>(password.size())));
    return text;
}

void EncipherPieces(const std::string& password, std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> key(password.size());
    zv::BuildPieceKey(reinterpret_cast<const std::uint8_t*>(password.data()),
                      static_cast<std::uint32_t>(password.size()), key.data());
    for (auto& piece : pieces)
        zv::PieceCipherEncode(piece.data(), static_cast<std::uint32_t>(piece.size()), key.data(),
                              static_cast<std::uint32_t>(key.size()));
}

} // namespace

int RunBuildCommand(int argc, char** argv) {
    BuildOptions o;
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
        if (a == "--help" || a == "-h") return Usage(nullptr);
        if (a == "--ask-destination") {
            AddByteRecord(o.header, zv::TAG_ASK_DESTINATION, 1);
        } else if (a == "--use-temp") {
            AddByteRecord(o.header, zv::TAG_USE_TEMP_FOLDER, 1);
        } else if (a == "--keep-folders") {
            o.keepFolders = true;
        } else if (a == "--no-crc-table") {
            o.header.crcTable = false;
        } else if (a == "--no-header-crc") {
            o.header.integrityRecord = false;
        } else if (a.rfind("--", 0) != 0 && a != "-o") {
            o.inputs.push_back(a);
        } else if (!value(v)) {
            return Usage(("option " + a + " needs a value").c_str());
        } else if (a == "-o") {
            o.output = v;
        } else if (a == "--stub") {
            o.stub = v;
        } else if (a == "--title") {
            if (!AddText(o.header, zv::TAG_TITLE, v)) return kExitFailure;
        } else if (a == "--prompt") {
            if (!AddText(o.header, zv::TAG_PROMPT_TEXT, v)) return kExitFailure;
        } else if (a == "--licence") {
            if (!AddFileRecord(o.header, zv::TAG_LICENCE_TEXT, v)) return kExitFailure;
        } else if (a == "--welcome") {
            if (!AddBlobRecord(o.header, zv::TAG_WELCOME_TEXT, v, o.szddBlobs)) return kExitFailure;
        } else if (a == "--language") {
            if (!AddBlobRecord(o.header, zv::TAG_LANGUAGE_FILE, v, o.szddBlobs)) return kExitFailure;
        } else if (a == "--extension") {
            if (!AddBlobRecord(o.header, zv::TAG_EXTENSION_LIBRARY, v, o.szddBlobs)) return kExitFailure;
        } else if (a == "--entry-points") {
            if (!ParseNumber(v, 255, n)) return Usage("--entry-points takes a number from 0 to 255");
            o.entryPoints = static_cast<int>(n);
        } else if (a == "--blob-compress") {
            if (v != "szdd" && v != "none") return Usage("--blob-compress takes szdd or none");
            o.szddBlobs = v == "szdd";
        } else if (a == "--password" || a == "--password-file") {
            const std::string file = v;
            if (a == "--password-file" && !ReadPasswordFile(file, v)) return kExitFailure;
            std::string why;
            if (!UsablePassword(v, why)) return Usage((a + ": " + why).c_str());
            o.protect = true;
            o.password = v;
        } else if (a == "--command") {
            if (!AddText(o.header, zv::TAG_COMMAND, v)) return kExitFailure;
        } else if (a == "--args") {
            if (!AddText(o.header, zv::TAG_COMMAND_ARGUMENTS, v)) return kExitFailure;
        } else if (a == "--destination") {
            if (v.size() > zv::kPathBufferSize - 1) return Usage("--destination: at most 259 characters");
            // The destination goes first so that --ask-destination and --use-temp take effect.
            o.header.records.insert(o.header.records.begin(),
                                    {zv::TAG_DESTINATION, std::vector<std::uint8_t>(v.begin(), v.end())});
        } else if (a == "--show") {
            if (!ParseNumber(v, 255, n)) return Usage("--show takes a number from 0 to 255");
            AddByteRecord(o.header, zv::TAG_SHOW_CODE, static_cast<std::uint8_t>(n));
        } else if (a == "--options") {
            if (!ParseNumber(v, 255, n)) return Usage("--options takes a number from 0 to 255");
            o.optionFlags = static_cast<int>(n);
        } else if (a == "--compress") {
            CabMethod method;
            if (!ParseCabMethod(v, method))
                return Usage((std::string("--compress takes ") + kCabMethodChoices).c_str());
            o.pieces.compress = v;
        } else if (a == "--piece") {
            o.pieces.cabinetPieces.push_back(v);
        } else if (a == "--record") {
            if (!SplitTagged(v, 0, zv::TAG_HEADER_CRC - 1, tag, v))
                return Usage(
                    "--record takes TAG:TEXT with a tag from 0 to 126 (127 is the integrity record)");
            if (!AddText(o.rawRecords, tag, v)) return kExitFailure;
        } else if (a == "--record-byte") {
            if (!SplitTagged(v, 128, 255, tag, v) || !ParseNumber(v, 255, n))
                return Usage("--record-byte takes TAG:N with a tag from 128 to 255 and N from 0 to 255");
            AddByteRecord(o.rawRecords, tag, static_cast<std::uint8_t>(n));
        } else if (a == "--raw-signature") {
            o.header.signature = v;
        } else if (a == "--raw-tail") {
            if (!ParseHex(v, o.header.rawTail)) return Usage("--raw-tail takes an even number of hex digits");
        } else {
            return Usage(("unknown option " + a).c_str());
        }
    }
    if (o.output.empty()) return Usage("no output file (-o OUT.exe)");
    if (o.stub.empty()) return Usage("no stub (--stub PATH)");
    if (o.inputs.empty() && o.pieces.cabinetPieces.empty())
        return Usage("no inputs: give files, folders or --piece FILE.cab");

    if (o.keepFolders) {
        AddText(o.header, zv::TAG_KEEP_FOLDERS, "1");
        if (o.optionFlags < 0) o.optionFlags = 0;
        o.optionFlags |= zv::OPTION_KEEP_FOLDERS;
    }
    if (o.optionFlags >= 0)
        AddByteRecord(o.header, zv::TAG_OPTION_FLAGS, static_cast<std::uint8_t>(o.optionFlags));
    if (o.protect) AddText(o.header, zv::TAG_PASSWORD_DIGEST, DigestText(o.password));
    // After the library's record, and last of the records that set the stub's parse status.
    if (o.entryPoints >= 0)
        AddByteRecord(o.header, zv::TAG_ENTRY_POINT_MASK, static_cast<std::uint8_t>(o.entryPoints));
    o.header.records.insert(o.header.records.end(), o.rawRecords.records.begin(), o.rawRecords.records.end());

    std::vector<std::uint8_t> stub;
    if (!ReadWholeFile(o.stub, stub) || !CheckStub(o.stub, stub)) return kExitFailure;
    std::vector<std::vector<std::uint8_t>> pieces;
    if (!CollectPieces(o.inputs, o.pieces, pieces)) return kExitFailure;
    if (pieces.size() > 255) {
        ReportError(o.output, "a package holds at most 255 pieces");
        return kExitFailure;
    }
    PackageSizes sizes;
    sizes.stub = stub.size();
    sizes.header = 4 + BuildHeaderBlock(o.header, pieces).size();
    for (const auto& piece : pieces) {
        sizes.pieces.push_back(piece.size());
        sizes.files += ListedFileBytes(piece);
    }
    if (const std::string problem = SizeLimitProblem(sizes); !problem.empty()) {
        ReportError(o.output, problem);
        return kExitFailure;
    }
    // The header's CRC-32 table then covers the enciphered bytes, as the stub checks them.
    if (o.protect) EncipherPieces(o.password, pieces);
    return WriteWholeFile(o.output, BuildPackage(stub, o.header, pieces)) ? kExitOk : kExitFailure;
}

} // namespace zvpack
