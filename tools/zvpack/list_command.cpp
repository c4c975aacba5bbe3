// zvpack list: lists the file entries of one cabinet through our own reader, without decoding data.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "commands.h"
#include "host_files.h"

namespace zvpack {
namespace {

constexpr const char* kListUsage = "usage: zvpack list FILE.cab\n";

int Usage(const char* complaint) {
    return ShowUsage("list", kListUsage, complaint);
}

struct Listing {
    unsigned files = 0;
    std::uint64_t bytes = 0;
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
    if (!reader.Copy(path, OnListNotify, &listing)) {
        reader.ReportReaderError(path);
        return kExitFailure;
    }
    std::printf("%u file%s, %" PRIu64 " bytes\n", listing.files, listing.files == 1 ? "" : "s",
                listing.bytes);
    return kExitOk;
}

} // namespace zvpack
