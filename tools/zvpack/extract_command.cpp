// zvpack extract: extracts a cabinet, or a set from its first cabinet on, through our own reader.
//
// Each cabinet of a set is copied in turn with one reader context: a copy extracts the files that
// start in its cabinet and follows a file that runs on into the next cabinet; the next copy then
// passes over the continued entries (the reader reports them as partial files) and extracts the
// rest. The set is walked through the next-cabinet name of each cabinet's header, in the folder of
// the first cabinet.
//
// A package is extracted as the stub extracts it: the password (--password) is tested against the
// header's digest, every piece is checked against its listed size and CRC-32 before anything is
// written, and each piece, deciphered, is extracted as a cabinet of its own with one reader context;
// a file split across pieces is an error.
//
// Any other file that does not start with a cabinet (a cabinet behind other bytes) is searched
// instead, and every cabinet found in it is extracted in turn; a file that continues in a next cabinet
// is still followed into that cabinet's file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cabinet_search.h"
#include "commands.h"
#include "dos_time.h"
#include "header_layout.h"
#include "host_cabinet_reader.h"
#include "host_files.h"
#include "messages.h"
#include "package_file.h"
#include "stored_name.h"
#include "text_encoding.h"

namespace zvpack {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtractUsage =
    "usage: zvpack extract FILE [-d DIR] [--password TEXT | --password-file FILE] [-q | -v]\n"
    "  extracts the cabinet (and the following cabinets of its set) into DIR\n"
    "  (default: the current folder); of a package, every piece (--password: the\n"
    "  package's password, if it has one); in another file with cabinets inside,\n"
    "  every cabinet found; -q prints nothing but errors, -v names every file written\n";

int Usage(const char* complaint) {
    return ShowUsage("extract", kExtractUsage, complaint);
}

struct Extraction {
    std::string target;      // the target folder
    std::string cabinet;     // the cabinet whose copy is running, for messages
    std::string piece;       // of a package: the piece being extracted ("piece N"); else empty
    bool flat = false;       // of a package without the keep-folders setting: names lose their folders
    bool reported = false;   // a fault was already reported: the reader's error 11 follows from it
    bool infoSeen = false;   // the first cabinet-info notification of this copy was seen
    std::string nextCabinet; // the next cabinet named by the cabinet this copy began with
    std::string output;      // the file being written, under its final name
    std::string temporary;   // the name it is written under until it is complete; empty while the
                             // file has no name (an anonymous file, given its name when complete)
    std::string lastFolder;  // the folder made for the previous file
    bool writing = false;    // `output` is open: the reader has not finished it
    std::uint32_t outputSize = 0;
    unsigned files = 0;
    std::uint64_t bytes = 0;
    Verbosity verbosity;
    WorkReport report;

    explicit Extraction(Verbosity v) : verbosity(v), report(v, "extract") {}

    void Fail(const std::string& subject, const std::string& what, bool system) {
        report.Clear();
        if (system)
            ReportSystemError(subject, what);
        else
            ReportError(subject, what);
        reported = true;
    }
};

// The host path under the target folder for a stored name the stub would write (zv::JudgeStoredName),
// or false.
bool OutputPath(const std::string& target, const std::string& stored, std::string& path) {
    if (stored.empty() || zv::JudgeStoredName(stored.c_str(), zv::NextByte) != zv::STORED_NAME_SAFE)
        return false;
    path = target;
    bool any = false;
    std::size_t start = 0;
    while (start <= stored.size()) {
        std::size_t end = stored.find_first_of("\\/", start);
        if (end == std::string::npos) end = stored.size();
        const std::string part = stored.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            path += "/" + part;
            any = true;
        }
        start = end + 1;
    }
    return any;
}

// Whether files can be written without a name and linked into place later: the link is made through the
// handle's entry in /proc.
bool AnonymousFilesWork() {
    static const bool works = access("/proc/self/fd", X_OK) == 0;
    return works;
}

std::int32_t OpenOutput(Extraction& x, const std::string& stored) {
    std::string path;
    // A flat package writes every file into the target folder under the part of its name after the
    // last backslash, as the stub does; the whole name must still stay inside the target.
    const bool inside = OutputPath(x.target, stored, path);
    if (inside && x.flat) {
        const std::size_t slash = stored.find_last_of("\\/");
        if (!OutputPath(x.target, slash == std::string::npos ? stored : stored.substr(slash + 1), path))
            path.clear();
    }
    if (!inside || path.empty()) {
        const zv::StoredNameVerdict verdict = zv::JudgeStoredName(stored.c_str(), zv::NextByte);
        x.Fail(x.cabinet,
               "refusing stored name \"" + stored + "\": " +
                   zv::StoredNameVerdictText(verdict == zv::STORED_NAME_SAFE ? zv::STORED_NAME_LEAVES_FOLDER
                                                                             : verdict),
               false);
        return -1;
    }
    // Files of one folder come one after another: its folders are made once.
    const std::string folder = fs::path(path).parent_path().string();
    if (folder != x.lastFolder) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            errno = ec.value();
            x.Fail(folder, "cannot create folder", true);
            return -1;
        }
        x.lastFolder = folder;
    }
    x.output = path;
    // The file is written without a name, in the folder it belongs to, and linked under its final
    // name when complete, so a failure or an interrupt never leaves a half-written file under that
    // name, nor anything beside it. Where the file system cannot do that, it is written beside its
    // final name and renamed when complete.
    int fd = AnonymousFilesWork() ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    std::string temporary;
    if (fd < 0) {
        temporary = TemporaryNameFor(path);
        WatchTemporaryFile(temporary);
        constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        unlink(temporary.c_str());
        fd = open(temporary.c_str(), kCreateFlags, 0666);
    }
    if (fd == 0) { // 0 would tell the reader to pass the file over
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = moved;
    }
    if (fd < 0) {
        if (!temporary.empty()) ForgetTemporaryFile();
        x.Fail(path, "cannot create", true);
        return -1;
    }
    x.temporary = temporary;
    x.writing = true;
    return fd;
}

// Removes the file being written after a failure (an anonymous file goes with its handle); returns the
// reader's "failed" answer.
std::int32_t DropTemporary(Extraction& x) {
    if (x.temporary.empty()) return 0;
    unlink(x.temporary.c_str());
    ForgetTemporaryFile();
    return 0;
}

// Gives the complete file its final name: an anonymous file is linked there, or, when a file of that
// name exists, linked beside it and renamed over it; a named temporary file is renamed. False with errno
// set on failure; the anonymous file's handle stays open.
bool NameOutput(Extraction& x, int fd) {
    if (!x.temporary.empty()) return rename(x.temporary.c_str(), x.output.c_str()) == 0;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, x.output.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
    x.temporary = TemporaryNameFor(x.output);
    WatchTemporaryFile(x.temporary);
    unlink(x.temporary.c_str());
    return linkat(AT_FDCWD, self, AT_FDCWD, x.temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 &&
           rename(x.temporary.c_str(), x.output.c_str()) == 0;
}

// Gives the file its stored time (local time) and, for the read-only attribute, drops write permission.
std::int32_t CloseOutput(Extraction& x, const CabinetNotification& n) {
    x.writing = false;
    bool ok = true;
    const timespec times[2] = {{0, UTIME_NOW}, {FromDosDateTime(n.date, n.time), 0}};
    if (futimens(n.fileHandle, times) != 0) ok = false;
    struct stat st;
    if (ok && (n.attributes & CAB_ATTRIBUTE_READ_ONLY) &&
        (fstat(n.fileHandle, &st) != 0 || fchmod(n.fileHandle, st.st_mode & 07555) != 0))
        ok = false;
    if (!ok) {
        x.Fail(x.output, "cannot set time or attributes", true);
        close(n.fileHandle);
        return DropTemporary(x);
    }
    // A named file is closed first, so that a late write error keeps it from its final name; an
    // anonymous one lives only as long as its handle.
    if (!x.temporary.empty()) {
        if (close(n.fileHandle) != 0) {
            x.Fail(x.output, "cannot write", true);
            return DropTemporary(x);
        }
        if (!NameOutput(x, n.fileHandle)) {
            x.Fail(x.output, "cannot replace", true);
            return DropTemporary(x);
        }
    } else {
        const bool placed = NameOutput(x, n.fileHandle);
        const int placeError = errno;
        const bool closed = close(n.fileHandle) == 0;
        if (!placed) {
            errno = placeError;
            x.Fail(x.output, "cannot replace", true);
            return DropTemporary(x);
        }
        if (!closed) {
            x.Fail(x.output, "cannot write", true);
            unlink(x.output.c_str());
            return DropTemporary(x);
        }
    }
    ForgetTemporaryFile();
    ++x.files;
    x.bytes += x.outputSize;
    x.report.File("wrote " + x.output + " (" + std::to_string(x.outputSize) + " bytes)");
    x.report.Progress(x.files, x.bytes);
    return 1;
}

std::int32_t OnExtractNotify(std::int32_t kind, CabinetNotification* n) {
    auto& x = *static_cast<Extraction*>(n->user);
    switch (kind) {
    case CAB_NOTE_CABINET_INFO:
        if (!x.infoSeen) x.nextCabinet = n->text1 ? n->text1 : "";
        x.infoSeen = true;
        return 0;
    case CAB_NOTE_COPY_FILE: {
        x.outputSize = static_cast<std::uint32_t>(n->size);
        std::string name;
        if (!StoredNameAsUtf8(n->text1, n->attributes & CAB_ATTRIBUTE_UTF8_NAME, name)) {
            x.Fail(x.cabinet, "refusing stored name \"" + name + "\": it is flagged UTF-8 but is not UTF-8",
                   false);
            return -1;
        }
        return OpenOutput(x, name);
    }
    case CAB_NOTE_CLOSE_FILE:
        return CloseOutput(x, *n);
    case CAB_NOTE_PARTIAL_FILE:
    case CAB_NOTE_NEXT_CABINET:
        // The pieces of a package are extracted one by one, each as a whole cabinet.
        if (!x.piece.empty()) {
            x.Fail(x.cabinet, x.piece + ": a file is split across pieces", false);
            return -1;
        }
        if (kind == CAB_NOTE_PARTIAL_FILE) return 0;
        if (!*n->text1) {
            x.Fail(x.cabinet, "a folder goes on past the last cabinet of the set", false);
            return -1;
        }
        // A failed attempt is not retried: the same cabinet would be tried again.
        if (n->errorCode != 0) {
            x.Fail(std::string(n->text3) + n->text1, CabinetErrorText(n->errorCode), false);
            return -1;
        }
        return 0;
    default: // partial files are passed over, enumeration goes on unchanged
        return 0;
    }
}

// Runs one copy of the cabinet at `path`, or of the one found at `at` inside it. On failure removes the
// file the reader was writing (what it wrote of it is not the file) and leaves the fault to the caller.
bool RunCopy(HostCabinetReader& reader, Extraction& x, const std::string& path, const FoundCabinet* at,
             const std::vector<std::uint8_t>* piece = nullptr) {
    x.cabinet = path;
    x.infoSeen = false;
    x.nextCabinet.clear();
    const bool ok = piece ? reader.CopyFromMemory(path, x.piece, *piece, OnExtractNotify, &x)
                    : at  ? reader.CopyAt(path, at->offset, at->size, OnExtractNotify, &x)
                          : reader.Copy(path, OnExtractNotify, &x);
    if (ok) return true;
    x.report.Clear();
    if (x.writing) DropTemporary(x);
    x.writing = false;
    return false;
}

int Finish(Extraction& x, std::size_t sources, const char* source = "cabinet") {
    x.report.Clear();
    if (x.verbosity == Verbosity::Quiet) return kExitOk;
    std::printf("%u file%s, %" PRIu64 " bytes extracted into %s", x.files, x.files == 1 ? "" : "s", x.bytes,
                x.target.c_str());
    if (sources) std::printf(" from %zu %s%s", sources, source, sources == 1 ? "" : "s");
    std::printf("\n");
    return kExitOk;
}

// Extracts every cabinet found in a file whose first bytes are no cabinet. The first byte was tried;
// each cabinet found is passed over whole, with any cabinets stored inside it.
int ExtractFound(HostCabinetReader& reader, Extraction& x, const std::string& path) {
    unsigned cabinets = 0;
    FoundCabinet found;
    bool readFailed = false;
    for (std::uint64_t from = 1; FindCabinet(path, from, found, readFailed);
         from = found.offset + found.size) {
        ++cabinets;
        if (!RunCopy(reader, x, path, &found)) {
            if (!x.reported) reader.ReportReaderError(path);
            return kExitFailure;
        }
    }
    if (readFailed) return kExitFailure;
    if (cabinets == 0) { // nothing found: the fault at the file's start is the one to tell
        reader.ReportReaderError(path);
        return kExitFailure;
    }
    return Finish(x, cabinets);
}

int ExtractPackage(HostCabinetReader& reader, Extraction& x, PackageFile& file, const std::string* password) {
    const Package& p = file.package();
    if (!file.Unlock(password)) return kExitFailure;
    // Files keep their stored folders only when the package carries record 13 and option bit 0.
    bool keepFoldersText = false;
    std::uint8_t options = 0;
    for (const PackageRecord& r : p.records) {
        if (r.tag == zv::TAG_KEEP_FOLDERS) keepFoldersText = true;
        if (r.tag == zv::TAG_OPTION_FLAGS && !r.payload.empty()) options = r.payload[0];
    }
    x.flat = !(keepFoldersText && (options & zv::OPTION_KEEP_FOLDERS));
    for (std::size_t k = 0; k < p.pieces.size(); ++k)
        if (!file.CheckPiece(k)) return kExitFailure;
    for (std::size_t k = 0; k < p.pieces.size(); ++k) {
        std::vector<std::uint8_t> cabinet;
        if (!file.PieceContents(k, cabinet)) return kExitFailure;
        x.piece = PackageFile::PieceName(k);
        if (!RunCopy(reader, x, file.path(), nullptr, &cabinet)) {
            if (!x.reported) reader.ReportReaderError(file.path());
            return kExitFailure;
        }
    }
    return Finish(x, p.pieces.size(), "piece");
}

} // namespace

int RunExtractCommand(int argc, char** argv) {
    FileArguments args;
    const std::string complaint = ParseFileArguments(argc, argv, true, "cabinet", args);
    if (args.help) return Usage(nullptr);
    if (args.failed) return kExitFailure;
    if (!complaint.empty()) return Usage(complaint.c_str());
    const std::string& path = args.path;

    Extraction x(args.verbosity);
    x.target = args.target.empty() ? "." : args.target;
    HostCabinetReader reader;
    {
        PackageFile file;
        bool failed;
        if (OpenIfPackage(file, args, failed)) return ExtractPackage(reader, x, file, args.Password());
        if (failed) return kExitFailure;
    }
    const std::string folder =
        fs::path(path).has_parent_path() ? fs::path(path).parent_path().string() + "/" : "";
    std::set<std::string> seen;
    std::string cabinet = path;
    for (;;) {
        seen.insert(cabinet);
        if (!RunCopy(reader, x, cabinet, nullptr)) {
            if (cabinet == path && !x.reported && NoCabinetAtStart(reader.error(), x.infoSeen))
                return ExtractFound(reader, x, path);
            if (!x.reported) reader.ReportReaderError(cabinet);
            return kExitFailure;
        }
        if (x.nextCabinet.empty()) break;
        cabinet = folder + x.nextCabinet;
        if (seen.contains(cabinet)) {
            x.Fail(cabinet, "the cabinet set names this cabinet twice", false);
            return kExitFailure;
        }
    }
    return Finish(x, 0);
}

} // namespace zvpack
