// zvpack list: lists the file entries of one cabinet through our own reader, without decoding data.
// A package is read through its header: each piece is checked and listed as a cabinet of its own,
// deciphered with --password when the package has one. Any other file that does not start with a
// cabinet (a cabinet behind other bytes) is searched, and every cabinet found in it is listed under
// its offset.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cabinet_search.h"
#include "commands.h"
#include "host_cabinet_reader.h"
#include "messages.h"
#include "package_file.h"

namespace zvpack {
namespace {

constexpr const char* kListUsage =
    "usage: zvpack list FILE [--password TEXT | --password-file FILE]\n"
    "  FILE is a cabinet, a package (--password: its password, if it has one),\n"
    "  or a file with cabinets inside\n";

int Usage(const char* complaint) {
    return ShowUsage("list", kListUsage, complaint);
}

struct Listing {
    unsigned files = 0;
    std::uint64_t bytes = 0;
    bool headerAccepted = false; // the reader reported the cabinet's details
};

std::int32_t OnListNotify(std::int32_t kind, CabinetNotification* n) {
    auto& listing = *static_cast<Listing*>(n->user);
    if (kind == CAB_NOTE_CABINET_INFO) listing.headerAccepted = true;
    if (kind == CAB_NOTE_COPY_FILE || kind == CAB_NOTE_PARTIAL_FILE) {
        PrintCabinetEntry(*n, kind == CAB_NOTE_PARTIAL_FILE);
        ++listing.files;
        listing.bytes += static_cast<std::uint32_t>(n->size);
    }
    return 0; // pass every file over: nothing is decoded
}

const char* Plural(std::size_t n) {
    return n == 1 ? "" : "s";
}

int ListPackage(PackageFile& file, const std::string* password) {
    const Package& p = file.package();
    if ((password || !p.passwordProtected) && !file.Unlock(password)) return kExitFailure;
    if (!file.Readable()) {
        ReportError(file.path(), "the package is protected by a password: give --password to list its files");
        return kExitFailure;
    }
    Listing listing;
    HostCabinetReader reader;
    for (std::size_t k = 0; k < p.pieces.size(); ++k) {
        std::printf("%s (%" PRIu32 " bytes):\n", PackageFile::PieceName(k).c_str(), p.pieces[k].size);
        std::fflush(stdout);
        std::vector<std::uint8_t> cabinet;
        if (!file.CheckPiece(k) || !file.PieceContents(k, cabinet)) return kExitFailure;
        if (!reader.CopyFromMemory(file.path(), PackageFile::PieceName(k), cabinet, OnListNotify, &listing)) {
            std::fflush(stdout);
            reader.ReportReaderError(file.path());
            return kExitFailure;
        }
    }
    std::printf("%u file%s, %" PRIu64 " bytes in %zu piece%s\n", listing.files, Plural(listing.files),
                listing.bytes, p.pieces.size(), Plural(p.pieces.size()));
    return kExitOk;
}

} // namespace

int RunListCommand(int argc, char** argv) {
    FileArguments args;
    const std::string complaint = ParseFileArguments(argc, argv, false, "cabinet", args);
    if (args.help) return Usage(nullptr);
    if (args.failed) return kExitFailure;
    if (!complaint.empty()) return Usage(complaint.c_str());
    const std::string& path = args.path;
    {
        PackageFile file;
        bool failed;
        if (OpenIfPackage(file, args, failed)) return ListPackage(file, args.Password());
        if (failed) return kExitFailure;
    }

    Listing listing;
    HostCabinetReader reader;
    if (reader.Copy(path, OnListNotify, &listing)) {
        std::printf("%u file%s, %" PRIu64 " bytes\n", listing.files, listing.files == 1 ? "" : "s",
                    listing.bytes);
        return kExitOk;
    }
    if (!NoCabinetAtStart(reader.error(), listing.headerAccepted)) {
        reader.ReportReaderError(path);
        return kExitFailure;
    }

    // The first byte was tried above; each cabinet found is passed over whole, with any inside it.
    unsigned cabinets = 0;
    FoundCabinet found;
    bool readFailed = false;
    for (std::uint64_t from = 1; FindCabinet(path, from, found, readFailed);
         from = found.offset + found.size) {
        std::printf("cabinet at offset %" PRIu64 " (%" PRIu32 " bytes):\n", found.offset, found.size);
        ++cabinets;
        if (!reader.CopyAt(path, found.offset, found.size, OnListNotify, &listing)) {
            std::fflush(stdout);
            reader.ReportReaderError(path);
            return kExitFailure;
        }
    }
    if (readFailed) return kExitFailure;
    if (cabinets == 0) { // nothing found: the fault at the file's start is the one to tell
        reader.ReportReaderError(path);
        return kExitFailure;
    }
    std::printf("%u file%s, %" PRIu64 " bytes in %u cabinet%s\n", listing.files,
                listing.files == 1 ? "" : "s", listing.bytes, cabinets, cabinets == 1 ? "" : "s");
    return kExitOk;
}

} // namespace zvpack
