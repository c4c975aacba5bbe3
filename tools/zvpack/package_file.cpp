/*
 * Maps a cabinet or package file read-only, lets ReadPackage classify it, and then serves its
 * pieces: CheckPiece tests a piece's length against the file and its CRC against the header, and
 * PieceContents copies a piece out and deciphers it. Open must come first; for a protected package
 * Unlock must succeed before PieceContents, since the key it builds is what PieceContents applies,
 * and with no key the bytes come back as stored. The rest are helpers shared by the reading
 * commands: parsing their file arguments, reading a password file, quietly testing whether a path
 * is a package, and the password rules for building one.
 */
#include "package_file.h"

#include "package_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "crc32.h"
#include "host_files.h"
#include "messages.h"
#include "password_digest.h"

namespace zvpack {

// `mapping_` is set only for a non-empty file whose mmap succeeded, and `size_` is the length that
// was mapped.
PackageFile::~PackageFile() {
    if (mapping_) munmap(mapping_, static_cast<std::size_t>(size_));
}

bool PackageFile::Open(const std::string& path, PackageKind& kind, bool report) {
    path_ = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (report) ReportSystemError(path, "cannot open");
        return false;
    }
    struct stat st;
    // Anything but a regular file is refused; with `report` false the caller can probe a path
    // without printing anything.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (report) ReportError(path, "not a regular file");
        return false;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    // A file of zero bytes is not mapped, since mmap rejects a zero length; `data_` then stays
    // null.
    if (size_ > 0) {
        mapping_ = mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping_ == MAP_FAILED) {
            mapping_ = nullptr;
            if (report) ReportSystemError(path, "cannot read");
            ::close(fd);
            return false;
        }
        data_ = static_cast<const std::uint8_t*>(mapping_);
    }
    ::close(fd);
    static const std::uint8_t kEmpty = 0;
    // An empty file is parsed from a one-byte dummy with size 0, so ReadPackage always gets a
    // valid pointer. Open succeeds whatever the file turns out to be; `kind` says what it is.
    kind = ReadPackage(data_ ? data_ : &kEmpty, size_, package_, problem_);
    return true;
}

bool PackageFile::Unlock(const std::string* password) {
    // An unprotected package needs no key; a given password is only remarked on.
    if (!package_.passwordProtected) {
        if (password) ReportError(path_, "the package has no password; --password is ignored");
        return true;
    }
    if (!password) {
        ReportError(path_, "the package is protected by a password: give --password");
        return false;
    }
    // The stub's password page holds at most 127 characters.
    const std::string typed = password->substr(0, kMaxPasswordLength);
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    const auto* text = reinterpret_cast<const std::uint8_t*>(typed.data());
    const auto length = static_cast<std::uint32_t>(typed.size());
    // Only the password's digest is stored in the package; a mismatch leaves the package locked.
    if (zv::PasswordDigestOf(table, text, length) != package_.passwordDigest) {
        ReportError(path_, "wrong password");
        return false;
    }
    // As in the stub, an empty password (one whose digest the package lists) deciphers nothing.
    key_.resize(length);
    // The key is as long as the password, one byte per character.
    zv::BuildPieceKey(text, length, key_.data());
    unlocked_ = true;
    return true;
}

bool PackageFile::CheckPiece(std::size_t k) const {
    const PackagePiece& piece = package_.pieces[k];
    // A nonzero count means the header places the piece beyond the end of the file.
    if (const std::uint64_t missing = PieceMissingBytes(piece, size_)) {
        ReportError(path_, PieceName(k) + ": " + std::to_string(missing) +
                               " of its bytes are missing: the file ends too early");
        return false;
    }
    // Without a CRC table in the package, only the length can be checked.
    if (!package_.crcTable) return true;
    // An empty piece may start past the end of the file (behind a piece that is cut short).
    const std::uint32_t crc = piece.size ? PieceCrc32(data_ + piece.offset, piece.size) : 0;
    if (crc != piece.crc) {
        ReportError(path_, PieceName(k) + ": damaged: its CRC-32 is " + Hex32(crc) + ", the header lists " +
                               Hex32(piece.crc));
        return false;
    }
    return true;
}

bool PackageFile::PieceContents(std::size_t k, std::vector<std::uint8_t>& out) const {
    const PackagePiece& piece = package_.pieces[k];
    if (PieceMissingBytes(piece, size_)) {
        ReportError(path_, PieceName(k) + ": the file ends before the piece does");
        return false;
    }
    out.clear();
    // A piece of size 0 leaves `out` empty and never touches `data_`, which is null for an empty
    // file.
    if (piece.size) out.assign(data_ + piece.offset, data_ + piece.offset + piece.size);
    // Deciphers in place only after Unlock has built a key; otherwise the stored bytes are
    // returned.
    if (!key_.empty())
        zv::PieceCipherDecode(out.data(), piece.size, key_.data(), static_cast<std::uint32_t>(key_.size()));
    return true;
}

bool ReadPasswordFile(const std::string& path, std::string& password) {
    std::vector<std::uint8_t> text;
    if (!ReadWholeFile(path, text)) return false;
    // The bytes are taken as they are, with no change of encoding.
    password.assign(text.begin(), text.end());
    // The first line; its line end is not part of the password.
    if (const std::size_t end = password.find_first_of("\r\n"); end != std::string::npos)
        password.resize(end);
    return true;
}

std::string ParseFileArguments(int argc, char** argv, bool takesTarget, const char* noun,
                               FileArguments& out) {
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // --help ends parsing at once and ignores the rest; the empty return and `out.help` tell
        // the caller to print the usage.
        if (a == "--help" || a == "-h") {
            out.help = true;
            return {};
        }
        // -d counts only for commands that extract into a directory; for the others it falls
        // through to the unknown-option error.
        const bool target = takesTarget && a == "-d";
        // The last of -q and -v wins.
        if (a == "-q" || a == "-v") {
            out.verbosity = a == "-q" ? Verbosity::Quiet : Verbosity::Verbose;
        } else if (a == "--password-file") {
            if (i + 1 >= argc) return "option " + a + " needs a value";
            out.havePassword = true;
            // A password file that cannot be read sets `failed` and returns no message, so callers
            // must check `failed` as well as the returned text.
            if (!ReadPasswordFile(argv[++i], out.password)) {
                out.failed = true;
                return {};
            }
        } else if (target || a == "--password") {
            if (i + 1 >= argc) return "option " + a + " needs a value";
            (target ? out.target : out.password) = argv[++i];
            if (!target) out.havePassword = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else if (!out.path.empty()) {
            return std::string("give one ") + noun;
        } else {
            out.path = a;
        }
    }
    // An empty string means success; for example, `list -q` alone returns "no FILE given" when
    // `noun` is "FILE".
    return out.path.empty() ? std::string("no ") + noun + " given" : std::string();
}

bool OpenIfPackage(PackageFile& file, const FileArguments& args, bool& failed) {
    failed = false;
    PackageKind kind;
    // Opens without reporting, so an unreadable path or an ordinary cabinet both simply count as
    // "not a package"; only a damaged package sets `failed`.
    if (file.Open(args.path, kind, false)) {
        if (kind == PackageKind::kPackage) return true;
        if (kind == PackageKind::kDamaged) {
            ReportError(args.path, file.problem());
            failed = true;
            return false;
        }
    }
    if (args.havePassword) ReportError(args.path, "not a package; --password is ignored");
    return false;
}

bool UsablePassword(const std::string& password, std::string& why) {
    if (password.empty()) {
        why = "an empty password protects nothing (the package would open without one)";
        return false;
    }
    if (password.size() > kMaxPasswordLength) {
        why = "a password has at most 127 characters (the password page takes no more)";
        return false;
    }
    // Bytes of 0x80 and above fail this test whether `char` is signed (they are negative) or
    // unsigned (they exceed 0x7E).
    for (const char c : password)
        if (c < 0x20 || c > 0x7E) {
            why = "a password may hold printable ASCII characters only (the package matches it byte by "
                  "byte in the system's code page)";
            return false;
        }
    return true;
}

} // namespace zvpack
