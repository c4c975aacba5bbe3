// zvpack list: lists the file entries of one cabinet through our own reader, without decoding data.
// A file that does not start with a cabinet (a package, or a cabinet behind other bytes) is searched,
// and every cabinet found in it is listed under its offset.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "cabinet_search.h"
#include "commands.h"
#include "host_files.h"

namespace zvpack {
namespace {

constexpr const char* kListUsage = "usage: zvpack list FILE\n"
                                   "  FILE is a cabinet, or a file with cabinets inside (a package)\n";

int Usage(const char* complaint) {
    return ShowUsage("list", kListUsage, complaint);
}

struct Listing {
    unsigned files = 0;
    std::uint64_t bytes = 0;
    bool headerAccepted = false; // the reader reported the cabinet's details
};

// One line per entry: size, date and time, attributes (r h s a x), name as stored.
void PrintEntry(const CabinetNotification& n, bool continuedFromPrevious) {
    const unsigned a = n.attributes;
    const char attrs[] = {a & CAB_ATTR_READONLY ? 'r' : '-', a & CAB_ATTR_HIDDEN ? 'h' : '-',
                          a & CAB_ATTR_SYSTEM ? 's' : '-',   a & CAB_ATTR_ARCHIVE ? 'a' : '-',
                          a & CAB_ATTR_EXECUTE ? 'x' : '-',  0};
    const char* note = "";
    if (n.folderIndex == CAB_FOLDER_CONTINUED_PREV_AND_NEXT)
        note = "  (continued from the previous cabinet, continues in the next)";
    else if (continuedFromPrevious || n.folderIndex == CAB_FOLDER_CONTINUED_FROM_PREV)
        note = "  (continued from the previous cabinet)";
    else if (n.folderIndex == CAB_FOLDER_CONTINUED_TO_NEXT)
        note = "  (continues in the next cabinet)";
    std::printf("%10" PRIu32 "  %04u-%02u-%02u %02u:%02u:%02u  %s  %s%s\n",
                static_cast<std::uint32_t>(n.size), 1980u + (n.date >> 9), (n.date >> 5) & 15u, n.date & 31u,
                n.time >> 11, (n.time >> 5) & 63u, (n.time & 31u) * 2, attrs, n.text1, note);
}

std::int32_t OnListNotify(std::int32_t kind, CabinetNotification* n) {
    auto& listing = *static_cast<Listing*>(n->user);
    if (kind == CAB_NOTE_CABINET_INFO) listing.headerAccepted = true;
    if (kind == CAB_NOTE_COPY_FILE || kind == CAB_NOTE_PARTIAL_FILE) {
        PrintEntry(*n, kind == CAB_NOTE_PARTIAL_FILE);
        ++listing.files;
        listing.bytes += static_cast<std::uint32_t>(n->size);
    }
    return 0; // pass every file over: nothing is decoded
}

} // namespace

int RunListCommand(int argc, char** argv) {
    std::string path;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(nullptr);
        if (a.size() > 1 && a[0] == '-') return Usage(("unknown option " + a).c_str());
        if (!path.empty()) return Usage("give one cabinet");
        path = a;
    }
    if (path.empty()) return Usage("no cabinet given");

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
