// zvpack verify: reads a package as the stub does and checks everything that can be checked without
// running it: the header block (with the portable parser), the blobs' SZDD data, each piece's size and
// CRC-32, the password against the digest when one is given, and every piece as a cabinet of its own,
// decoding its files without writing them. Prints the header records and the pieces' contents.
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "header_layout.h"
#include "host_cabinet_reader.h"
#include "messages.h"
#include "package_file.h"
#include "szdd_codec.h"

namespace zvpack {
namespace {

constexpr const char* kVerifyUsage =
    "usage: zvpack verify PACKAGE.exe [--password TEXT | --password-file FILE] [-q]\n"
    "  checks the package's header, pieces and their cabinets and prints them;\n"
    "  with --password also the password and the enciphered pieces' contents;\n"
    "  -q: no progress line\n";

constexpr const char* kInfoUsage =
    "usage: zvpack info PACKAGE.exe\n"
    "  prints the package's header records and pieces as verify does, without\n"
    "  checking the pieces or decoding their files\n";

// A text payload for one line: printable characters as they are, others escaped, long texts cut.
std::string Quoted(const std::vector<std::uint8_t>& text) {
    // Only the first 60 bytes are shown; a 100-byte text ends in "... (100 bytes)".
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const std::uint8_t c = text[i];
        // "\xFF" plus its terminating zero takes 5 of these 8 bytes.
        char escaped[8];
        // Quotes and backslashes are escaped so the quoted text stays unambiguous.
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    out += "\"";
    if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Only these three tags carry payloads that may be SZDD data.
bool IsBlob(std::uint8_t tag) {
    return tag == zv::TAG_EXTENSION_LIBRARY || tag == zv::TAG_LANGUAGE_FILE || tag == zv::TAG_WELCOME_TEXT;
}

// Prints one record; false (printed) when a blob would not unpack.
bool PrintRecord(const std::string& path, const PackageRecord& r) {
    std::printf("  %-17s (%3u): ", TagName(r.tag).c_str(), r.tag);
    // A value-byte record prints its first payload byte; for the mask and flags it is also shown
    // in hex.
    if (zv::TagHasValueByte(r.tag)) {
        const unsigned v = r.payload[0];
        std::printf("%u", v);
        if (r.tag == zv::TAG_ENTRY_POINT_MASK || r.tag == zv::TAG_OPTION_FLAGS) std::printf(" (0x%02X)", v);
        std::printf("\n");
        return true;
    }
    // A CRC record is decoded only at its exact payload size, little-endian; any other size falls
    // through and is printed as quoted text.
    if ((r.tag == zv::TAG_HEADER_CRC || r.tag == zv::TAG_IMAGE_CRC) &&
        r.payload.size() == zv::kHeaderCrcPayloadSize) {
        const std::uint32_t crc = r.payload[0] | r.payload[1] << 8 | r.payload[2] << 16 |
                                  static_cast<std::uint32_t>(r.payload[3]) << 24;
        std::printf("%s, matches the %s\n", Hex32(crc).c_str(),
                    r.tag == zv::TAG_HEADER_CRC ? "header block" : "stub's image");
        return true;
    }
    if (!IsBlob(r.tag)) {
        std::printf("%s\n", Quoted(r.payload).c_str());
        return true;
    }
    // A blob without the SZDD magic is only sized.
    if (!IsSzdd(r.payload)) {
        std::printf("%zu bytes, stored plain\n", r.payload.size());
        return true;
    }
    std::vector<std::uint8_t> expanded;
    if (!SzddExpand(r.payload, expanded)) {
        std::printf("%zu bytes, SZDD\n", r.payload.size());
        // Flushing first keeps the partly printed line ahead of the error report.
        std::fflush(stdout);
        ReportError(path, TagName(r.tag) + ": its SZDD data does not expand");
        return false;
    }
    std::printf("%zu bytes, SZDD, expands to %zu bytes\n", r.payload.size(), expanded.size());
    return true;
}

// Header-level faults that stop the stub before it extracts anything.
bool CheckRecordOrder(const std::string& path, const Package& package) {
    // Records are checked in their stored order; a nonzero entry point mask counts only if an
    // ExtensionLibrary record was met before it.
    bool library = false;
    for (const PackageRecord& r : package.records) {
        if (r.tag == zv::TAG_EXTENSION_LIBRARY) library = true;
        if (r.tag == zv::TAG_ENTRY_POINT_MASK && r.payload[0] && !library) {
            ReportError(path, "EntryPointMask asks for entry points but no ExtensionLibrary comes before it "
                              "(the package stops with status 48)");
            return false;
        }
    }
    return true;
}

// State handed to the reader's callback as its user pointer. One instance serves all pieces, so
// `files` and `bytes` add up, while `piece` and `reported` are reset for each piece.
struct PieceCheck {
    std::string path;
    std::string piece;
    WorkReport& report;
    unsigned files = 0; // over all pieces
    std::uint64_t bytes = 0;
    bool reported = false;
};

// Lists each file and decodes its data into /dev/null; a file that crosses into another piece is a
// fault: the stub extracts every piece as a cabinet of its own.
std::int32_t OnVerifyNotify(std::int32_t kind, CabinetNotification* n) {
    auto& c = *static_cast<PieceCheck*>(n->user);
    switch (kind) {
    // Returning -1 stops the copy; `reported` keeps the caller from adding a second, generic
    // reader error.
    case CAB_NOTE_PARTIAL_FILE:
    case CAB_NOTE_NEXT_CABINET:
        c.report.Clear();
        std::fflush(stdout);
        ReportError(c.path, c.piece + ": a file is split across pieces; the package cannot be extracted");
        c.reported = true;
        return -1;
    case CAB_NOTE_COPY_FILE: {
        c.report.Clear();
        PrintCabinetEntry(*n, false);
        ++c.files;
        c.bytes += static_cast<std::uint32_t>(n->size);
        // The returned descriptor is where the reader writes the decoded file, so the data is
        // decoded and thrown away; -1 on failure stops the copy.
        const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            ReportSystemError("/dev/null", "cannot open");
            c.reported = true;
        }
        return fd;
    }
    case CAB_NOTE_CLOSE_FILE:
        ::close(n->fileHandle);
        std::fflush(stdout);
        // Progress is updated once per finished file, after its data is written.
        c.report.Progress(c.files, c.bytes);
        return 1;
    default:
        return 0;
    }
}

void PrintPiece(const Package& p, std::size_t k) {
    std::printf("  %s: %" PRIu32 " bytes at offset %" PRIu64, PackageFile::PieceName(k).c_str(),
                p.pieces[k].size, p.pieces[k].offset);
    // A piece's CRC-32 is shown only when the package has a CRC table.
    if (p.crcTable) std::printf(", CRC-32 0x%08" PRIX32, p.pieces[k].crc);
    std::printf("\n");
}

// verify (`decode`) or info: the package's header and pieces, and with `decode` their checks.
int ReportPackage(int argc, char** argv, bool decode) {
    const char* command = decode ? "verify" : "info";
    const char* usage = decode ? kVerifyUsage : kInfoUsage;
    FileArguments args;
    std::string complaint = ParseFileArguments(argc, argv, false, "package", args);
    // info accepts neither a password nor -q, even though the shared parser allows them.
    if (!decode && complaint.empty() && (args.havePassword || args.verbosity != Verbosity::Normal))
        complaint = "info takes no options but --help";
    // --help wins over a parse failure and over a complaint.
    if (args.help) return ShowUsage(command, usage, nullptr);
    if (args.failed) return kExitFailure;
    if (!complaint.empty()) return ShowUsage(command, usage, complaint.c_str());
    const std::string& path = args.path;

    PackageFile file;
    PackageKind kind;
    if (!file.Open(path, kind)) return kExitFailure;
    // A file that opened but is no package gets the parser's problem text.
    if (kind != PackageKind::kPackage) {
        ReportError(path,
                    kind == PackageKind::kNotPackage ? "not a package: " + file.problem() : file.problem());
        return kExitFailure;
    }
    const Package& p = file.package();
    std::printf("%s: stub image %" PRIu32 " bytes, header block %" PRIu32
                " bytes, %zu piece%s from offset %" PRIu64 "%s%s%s\n",
                path.c_str(), p.imageEnd, p.headerLength, p.pieces.size(), p.pieces.size() == 1 ? "" : "s",
                p.piecesOffset, p.crcTable ? "" : ", no CRC-32 table",
                p.integrityRecord ? "" : ", no integrity record", p.imageRecord ? "" : ", no image CRC-32");
    bool ok = true;
    std::printf("records:\n");
    for (const PackageRecord& r : p.records)
        ok = PrintRecord(path, r) && ok;
    if (p.records.empty()) std::printf("  none\n");
    ok = CheckRecordOrder(path, p) && ok;

    std::fflush(stdout);
    // info stops here, before any unlocking, piece check or decoding.
    if (!decode) {
        std::printf("pieces:\n");
        for (std::size_t k = 0; k < p.pieces.size(); ++k)
            PrintPiece(p, k);
        std::printf("%s\n",
                    p.passwordProtected ? "password-protected: the pieces are enciphered" : "no password");
        return ok ? kExitOk : kExitFailure;
    }
    // Unlocking is tried when a password was given or the package has none; a protected package
    // without a password stays unreadable.
    if ((args.havePassword || !p.passwordProtected) && !file.Unlock(args.Password())) ok = false;
    if (!file.Readable())
        std::printf("the pieces are enciphered: their contents are not checked without --password\n");

    std::printf("pieces:\n");
    HostCabinetReader reader;
    WorkReport report(args.verbosity, "verify");
    PieceCheck check{path, {}, report};
    for (std::size_t k = 0; k < p.pieces.size(); ++k) {
        PrintPiece(p, k);
        std::fflush(stdout);
        // A piece that fails its check is not decoded, but the remaining pieces are still checked.
        if (!file.CheckPiece(k)) {
            ok = false;
            continue;
        }
        if (!file.Readable()) continue;
        std::vector<std::uint8_t> cabinet;
        if (!file.PieceContents(k, cabinet)) {
            ok = false;
            continue;
        }
        check.piece = PackageFile::PieceName(k);
        check.reported = false;
        const bool copied = reader.CopyFromMemory(path, check.piece, cabinet, OnVerifyNotify, &check);
        // Clears the progress line before any error report or the next piece line.
        report.Clear();
        if (!copied) {
            std::fflush(stdout);
            // Adds the reader's own error only when the callback has not already reported one.
            if (!check.reported) reader.ReportReaderError(path);
            ok = false;
        }
    }
    // A signing tool pads the file to 8 bytes and appends its certificate table behind the pieces.
    const bool signedBehind =
        p.certificateSize && p.certificateOffset >= p.piecesEnd && p.certificateOffset - p.piecesEnd < 8 &&
        static_cast<std::uint64_t>(p.certificateOffset) + p.certificateSize == file.size();
    // Example: pieces ending at 1000 and a 500-byte table at offset 1004 in a 1504-byte file count
    // as signed.
    if (signedBehind)
        std::printf("signed: a certificate table of %" PRIu32 " bytes follows the last piece\n",
                    p.certificateSize);
    else if (p.piecesEnd < file.size())
        std::printf("%" PRIu64 " bytes follow the last piece (they are never read)\n",
                    file.size() - p.piecesEnd);
    if (!ok) {
        std::printf("the package has faults\n");
        return kExitFailure;
    }
    // File and byte totals are printed only when the pieces could be decoded.
    if (file.Readable())
        std::printf("package ok: %zu piece%s, %u file%s, %" PRIu64 " bytes\n", p.pieces.size(),
                    p.pieces.size() == 1 ? "" : "s", check.files, check.files == 1 ? "" : "s", check.bytes);
    else
        std::printf("package ok as far as it can be checked without the password\n");
    return kExitOk;
}

} // namespace

int RunVerifyCommand(int argc, char** argv) {
    return ReportPackage(argc, argv, true);
}

int RunInfoCommand(int argc, char** argv) {
    return ReportPackage(argc, argv, false);
}

} // namespace zvpack
