// A package opened by zvpack list, verify and extract: the file mapped read-only, its header read with
// the portable parser, the password tested against the digest as the stub does, and the pieces
// checked and deciphered one by one. Faults are printed as `zvpack: <file>: <what went wrong>`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "messages.h"
#include "package_reader.h"

namespace zvpack {

// The longest password the stub reads from its password page.
inline constexpr std::size_t kMaxPasswordLength = 127;

class PackageFile {
  public:
    PackageFile() = default;
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // Maps the file and reads its package. kNotPackage and kDamaged leave the reason in problem();
    // nothing is printed then. False only when the file cannot be read (printed when `report`).
    bool Open(const std::string& path, PackageKind& kind, bool report = true);
    const Package& package() const { return package_; }
    const std::string& problem() const { return problem_; }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }

    // Tests `password` (null: none given) as the stub does before staging. A package without a
    // password needs none (a given one is ignored with a note); a protected one needs the right one.
    // On success the pieces are deciphered with it from then on; the password is never printed.
    bool Unlock(const std::string* password);
    // Whether the pieces' contents can be read: no password needed, or Unlock() succeeded.
    bool Readable() const { return !package_.passwordProtected || unlocked_; }

    // Checks piece k (from 0) against its listed size and CRC-32; prints the fault.
    bool CheckPiece(std::size_t k) const;
    // The stored bytes of piece k, deciphered when unlocked with a non-empty password. False (printed)
    // when the piece runs past the end of the file.
    bool PieceContents(std::size_t k, std::vector<std::uint8_t>& out) const;
    // "piece N" for messages.
    static std::string PieceName(std::size_t k) { return "piece " + std::to_string(k + 1); }

  private:
    std::string path_;
    const std::uint8_t* data_ = nullptr;
    void* mapping_ = nullptr;
    std::uint64_t size_ = 0;
    Package package_;
    std::string problem_;
    bool unlocked_ = false;
    std::vector<std::uint8_t> key_; // the piece cipher's key string; empty: pieces stored plain
};

// The arguments of list, extract and verify: FILE [-d DIR] [--password TEXT | --password-file FILE].
struct FileArguments {
    std::string path;
    std::string target; // -d, when the command takes it
    std::string password;
    bool havePassword = false;               // --password or --password-file
    Verbosity verbosity = Verbosity::Normal; // -q, -v
    bool help = false;
    bool failed = false; // the password file could not be read (reported)
    const std::string* Password() const { return havePassword ? &password : nullptr; }
};
// Fills `out`; returns the complaint for the usage text, or an empty text. `noun` names FILE in the
// complaints ("cabinet", "package").
std::string ParseFileArguments(int argc, char** argv, bool takesTarget, const char* noun, FileArguments& out);

// Reads a password from the first line of a file (kept out of the command line, where other users
// may see it); prints the fault.
bool ReadPasswordFile(const std::string& path, std::string& password);

// For list and extract: true when `path` holds a package (opened in `file`). A damaged package header
// is reported and sets `failed`; for other files a given password is ignored with a note, and the
// caller reads the file as cabinets.
bool OpenIfPackage(PackageFile& file, const FileArguments& args, bool& failed);

// True when `password` can be typed on the stub's password page as is: 1 to 127 printable ASCII
// characters (the stub reads the system's ANSI code page byte by byte). `why` says what is wrong.
bool UsablePassword(const std::string& password, std::string& why);

} // namespace zvpack
