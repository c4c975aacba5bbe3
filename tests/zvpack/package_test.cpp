// Guards zvpack's whole-package side: `build --password` stores the digest and enciphers every piece
// with the header's CRC-32 table over the enciphered bytes; `verify`, `list` and `extract` read a
// package through its header, accept the right password, refuse a wrong or missing one, and never
// print it; damaged pieces, a cut file, a piece that is no cabinet, a damaged header, a file split
// across pieces and entry points without a library are caught; blob records hold what the blob
// options asked for (SZDD that msexpand expands, or the file unchanged) in the order the stub needs. A
// package signed afterwards (osslsigncode) verifies and extracts, its certificate table named by verify.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "cab_writer.h"
#include "header_layout.h"
#include "package_reader.h"
#include "password_digest.h"
#include "szdd_codec.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zvtest::Quote;
using zvtest::TempDir;
using zvtest::TextBytes;

// Distinctive enough that finding it in any output means it was printed.
const std::string kPassword = "Tr0ub4dor&3-xyzzy";

zvtest::RunResult Zvpack(const std::string& args) {
    return zvtest::RunShell(Quote(ZVPACK_BINARY) + " " + args);
}

std::uint32_t Crc32(const Bytes& b) {
    return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

Bytes Slice(const Bytes& b, std::uint64_t offset, std::uint32_t size) {
    return {b.begin() + static_cast<std::ptrdiff_t>(offset),
            b.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

zvpack::Package ReadBack(const Bytes& file) {
    zvpack::Package p;
    std::string problem;
    EXPECT_EQ(zvpack::ReadPackage(file.data(), file.size(), p, problem), zvpack::PackageKind::kPackage)
        << problem;
    return p;
}

class ZvpackPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        if (stub.empty() || !fs::exists(stub)) GTEST_SKIP() << "no stub built (ZV_STUB)";
        fs::create_directories(dir / "in/sub");
        zvtest::WriteFile(dir / "in/top.txt", TextBytes(3000, 1));
        zvtest::WriteFile(dir / "in/sub/data.bin", zvtest::RandomBytes(40000, 2));
        zvtest::WriteFile(dir / "ready.cab",
                          zvpack::MakeCabinet({zvtest::Folder(
                              zvtest::Stored, {zvtest::File("ready.txt", TextBytes(50, 3))})}));
    }
    // zvpack build with the stub, the folder "in" and the ready-made cabinet as a second piece.
    zvtest::RunResult Build(const std::string& options, const std::string& out = "p.exe") {
        return Zvpack("build --stub " + Quote(stub) + " -o " + Quote(dir / out) + " " + options + " " +
                      Quote(dir / "in") + " --piece " + Quote(dir / "ready.cab"));
    }
    void ExpectExtracted(const std::string& out) {
        EXPECT_EQ(zvtest::ReadFile(dir / (out + "/top.txt")), TextBytes(3000, 1));
        // Without keep-folders every file lands in the target folder itself, as the stub puts it.
        EXPECT_EQ(zvtest::ReadFile(dir / (out + "/data.bin")), zvtest::RandomBytes(40000, 2));
        EXPECT_FALSE(fs::exists(dir / (out + "/sub")));
        EXPECT_EQ(zvtest::ReadFile(dir / (out + "/ready.txt")), TextBytes(50, 3));
    }
    const std::string stub = ZV_STUB_PATH;
    TempDir dir;
};

TEST_F(ZvpackPackage, PasswordDigestAndEncipheredPieces) {
    const auto r = Build("--password " + Quote(kPassword));
    ASSERT_EQ(r.status, 0) << r.out;
    const Bytes file = zvtest::ReadFile(dir / "p.exe");
    const zvpack::Package p = ReadBack(file);
    ASSERT_TRUE(p.passwordProtected);
    ASSERT_EQ(p.pieces.size(), 2u);

    // Record 12 spells the digest in hexadecimal.
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    const auto digest = zv::PasswordDigestOf(table, reinterpret_cast<const std::uint8_t*>(kPassword.data()),
                                             static_cast<std::uint32_t>(kPassword.size()));
    char text[9];
    std::snprintf(text, sizeof text, "%08X", digest);
    bool found = false;
    for (const auto& record : p.records)
        if (record.tag == zv::TAG_PASSWORD_DIGEST) {
            found = true;
            EXPECT_EQ(std::string(record.payload.begin(), record.payload.end()), text);
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(p.passwordDigest, digest);

    // Stored pieces are enciphered, the CRC table covers the stored bytes, and deciphering with the key
    // gives the cabinets back (the ready-made one byte for byte).
    std::vector<std::uint8_t> key(kPassword.size());
    zv::BuildPieceKey(reinterpret_cast<const std::uint8_t*>(kPassword.data()),
                      static_cast<std::uint32_t>(kPassword.size()), key.data());
    for (const auto& piece : p.pieces) {
        Bytes stored = Slice(file, piece.offset, piece.size);
        EXPECT_NE(std::memcmp(stored.data(), "MSCF", 4), 0);
        EXPECT_EQ(Crc32(stored), piece.crc);
        zv::PieceCipherDecode(stored.data(), piece.size, key.data(), static_cast<std::uint32_t>(key.size()));
        EXPECT_EQ(std::memcmp(stored.data(), "MSCF", 4), 0);
    }
    Bytes second = Slice(file, p.pieces[1].offset, p.pieces[1].size);
    zv::PieceCipherDecode(second.data(), p.pieces[1].size, key.data(),
                          static_cast<std::uint32_t>(key.size()));
    EXPECT_EQ(second, zvtest::ReadFile(dir / "ready.cab"));
}

// More pieces than the header's room was first kept for: the pieces move back behind the larger header,
// each still enciphered from its own start and listed with the CRC-32 of its bytes.
TEST_F(ZvpackPackage, EncipheredPiecesSplitByMaxPiece) {
    const auto r = Build("--max-piece 20K --password " + Quote(kPassword));
    ASSERT_EQ(r.status, 0) << r.out;
    const Bytes file = zvtest::ReadFile(dir / "p.exe");
    const zvpack::Package p = ReadBack(file);
    ASSERT_EQ(p.pieces.size(), 3u);
    for (const auto& piece : p.pieces)
        EXPECT_EQ(Crc32(Slice(file, piece.offset, piece.size)), piece.crc);
    const auto extracted = Zvpack("extract " + Quote(dir / "p.exe") + " -d " + Quote(dir / "out") +
                                  " --password " + Quote(kPassword));
    ASSERT_EQ(extracted.status, 0) << extracted.out;
    ExpectExtracted("out");
}

TEST_F(ZvpackPackage, CommandsTestThePasswordAndNeverPrintIt) {
    const auto built = Build("--title Locked --password " + Quote(kPassword));
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_EQ(built.out.find(kPassword), std::string::npos);
    const std::string pkg = Quote(dir / "p.exe");
    const std::string right = " --password " + Quote(kPassword);
    const std::string wrong = " --password " + Quote(kPassword + "!");
    struct Case {
        std::string args;
        int status;
        std::string expected; // a line of the output
        std::string out;      // extraction folder, when the files must (or must not) be there
        bool extracted;
    };
    const std::vector<Case> cases = {
        {"verify " + pkg + right, 0, "package ok: 2 pieces, 3 files, 43050 bytes\n", "", false},
        {"verify " + pkg, 0, "package ok as far as it can be checked without the password\n", "", false},
        {"verify " + pkg + wrong, 1, "zvpack: " + dir / "p.exe" + ": wrong password\n", "", false},
        {"list " + pkg + right, 0, "3 files, 43050 bytes in 2 pieces\n", "", false},
        {"list " + pkg, 1,
         "zvpack: " + dir / "p.exe" +
             ": the package is protected by a password: give --password to list its files\n",
         "", false},
        {"list " + pkg + wrong, 1, "zvpack: " + dir / "p.exe" + ": wrong password\n", "", false},
        {"extract " + pkg + " -d " + Quote(dir / "right") + right, 0, "from 2 pieces\n", "right", true},
        {"extract " + pkg + " -d " + Quote(dir / "wrong") + wrong, 1, ": wrong password\n", "wrong", false},
        {"extract " + pkg + " -d " + Quote(dir / "none"), 1, ": give --password\n", "none", false},
        // From a file's first line, kept off the command line.
        {"extract " + pkg + " -d " + Quote(dir / "file") + " --password-file " + Quote(dir / "pw.txt"), 0,
         "from 2 pieces\n", "file", true},
        {"verify " + pkg + " --password-file " + Quote(dir / "missing.txt"), 1,
         "zvpack: " + dir / "missing.txt" + ": cannot open: ", "", false},
    };
    zvtest::WriteFile(dir / "pw.txt", kPassword + "\r\nsecond line\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = Zvpack(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(kPassword), std::string::npos) << r.out;
        if (c.extracted) ExpectExtracted(c.out);
        if (!c.out.empty() && !c.extracted) EXPECT_FALSE(fs::exists(dir / c.out));
    }
}

TEST_F(ZvpackPackage, BuildRefusesPasswordsThePasswordPageCannotMatch) {
    struct Case {
        std::string password;
        int status;
    };
    const std::vector<Case> cases = {
        {"", 2},                    // would open without a password
        {std::string(128, 'p'), 2}, // the page takes 127 characters
        {"p\xC3\xA4ssword", 2},     // not the system's code page byte for byte
        {"tab\there", 2},           // cannot be typed
        {std::string(127, 'p'), 0}, // the longest that works
        {"a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.size());
        fs::remove(dir / "p.exe");
        const auto r = Build("--password " + Quote(c.password));
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.status) {
            EXPECT_NE(r.out.find("zvpack: build: --password: "), std::string::npos) << r.out;
            continue;
        }
        const auto v = Zvpack("verify " + Quote(dir / "p.exe") + " --password " + Quote(c.password));
        EXPECT_EQ(v.status, 0) << v.out;
    }
}

TEST_F(ZvpackPackage, PlainPackageExtractsItsPiecesThroughTheHeader) {
    ASSERT_EQ(Build("").status, 0);
    auto r = Zvpack("extract " + Quote(dir / "p.exe") + " -d " + Quote(dir / "out"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("3 files, 43050 bytes extracted into " + dir / "out" + " from 2 pieces\n"),
              std::string::npos)
        << r.out;
    ExpectExtracted("out");
    // A password given to a package without one is ignored, with a note.
    r = Zvpack("extract " + Quote(dir / "p.exe") + " -d " + Quote(dir / "again") + " --password x");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(": the package has no password; --password is ignored\n"), std::string::npos)
        << r.out;
    ExpectExtracted("again");
}

TEST_F(ZvpackPackage, VerifyAndExtractCatchDamage) {
    ASSERT_EQ(Build("--password " + Quote(kPassword)).status, 0);
    const Bytes good = zvtest::ReadFile(dir / "p.exe");
    const zvpack::Package p = ReadBack(good);
    const std::string name = "zvpack: " + dir / "bad.exe" + ": ";
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    };
    Bytes flipped = good;
    flipped[p.pieces[0].offset + p.pieces[0].size / 2] ^= 0x20;
    Bytes cut(good.begin(), good.end() - 10);
    // The header block is scrambled byte by byte: a flip on disk changes one decoded byte.
    Bytes header = good;
    header[p.imageEnd + 4 + p.headerLength / 2] ^= 0x01;
    const std::vector<Case> cases = {
        {"a flipped byte in piece 1", flipped, name + "piece 1: damaged: its CRC-32 is 0x"},
        {"a flipped byte in the header block", header,
         name + "the header block is damaged: its CRC-32 is 0x"},
        {"the file cut short", cut, name + "piece 2: 10 of its bytes are missing: the file ends too early\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::WriteFile(dir / "bad.exe", c.file);
        for (const std::string command : {"verify", "extract"}) {
            const auto r = Zvpack(command + " " + Quote(dir / "bad.exe") + " --password " + Quote(kPassword) +
                                  (command == "extract" ? " -d " + Quote(dir / "out") : ""));
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        }
        // Every piece is checked before anything is written, as the stub stages them.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

TEST_F(ZvpackPackage, PackagesWithAndWithoutTheIntegrityRecord) {
    // Made before packages carried the record (tests/damage/fixtures): read, verified and extracted.
    const std::string older = ZV_OLDER_PACKAGE;
    auto r = Zvpack("verify " + Quote(older));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(", no integrity record, no image CRC-32\n"), std::string::npos) << r.out;
    r = Zvpack("extract " + Quote(older) + " -d " + Quote(dir / "older"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(zvtest::ReadFile(dir / "older/hello.txt"), (Bytes{'h', 'e', 'l', 'l', 'o', '\n'}));
    EXPECT_EQ(zvtest::ReadFile(dir / "older/sub/deep.txt"), (Bytes{'d', 'e', 'e', 'p', '\n'}));

    // Built now: the record ends the block, is listed, and can be left out.
    ASSERT_EQ(Build("--title T --language none").status, 0);
    const zvpack::Package with = ReadBack(zvtest::ReadFile(dir / "p.exe"));
    EXPECT_TRUE(with.integrityRecord);
    ASSERT_FALSE(with.records.empty());
    EXPECT_EQ(with.records.back().tag, zv::TAG_HEADER_CRC);
    r = Zvpack("verify " + Quote(dir / "p.exe"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  HeaderCrc         (127): 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", matches the header block\n"), std::string::npos) << r.out;

    ASSERT_EQ(Build("--title T --language none --no-header-crc").status, 0);
    const zvpack::Package without = ReadBack(zvtest::ReadFile(dir / "p.exe"));
    EXPECT_FALSE(without.integrityRecord);
    EXPECT_EQ(without.records.back().tag, zv::TAG_IMAGE_CRC);
    EXPECT_EQ(without.headerLength + zv::kHeaderCrcRecordSize, with.headerLength);

    // Their tags are not for raw records.
    for (const char* record : {"127:abcd", "96:abcd"}) {
        r = Build(std::string("--record ") + record);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("96 is the stub image's CRC-32, 127 is the integrity record"), std::string::npos)
            << r.out;
    }
}

// The stub image's CRC-32 (tag 96) sits in front of the integrity record; verify and extract refuse a
// package whose image no longer matches it, wherever the damage lies, and read one without it as before.
TEST_F(ZvpackPackage, StubImageCrc) {
    ASSERT_EQ(Build("--title T --language none").status, 0);
    const Bytes built = zvtest::ReadFile(dir / "p.exe");
    const zvpack::Package p = ReadBack(built);
    EXPECT_TRUE(p.imageRecord);
    ASSERT_GE(p.records.size(), 2u);
    EXPECT_EQ(p.records[p.records.size() - 2].tag, zv::TAG_IMAGE_CRC);
    auto r = Zvpack("verify " + Quote(dir / "p.exe"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  ImageCrc          ( 96): 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", matches the stub's image\n"), std::string::npos) << r.out;

    const std::uint32_t pe = built[60] | built[61] << 8;
    struct Case {
        const char* what;
        std::uint32_t offset;
    } cases[] = {
        {"DOS header", 2},
        {"PE signature", pe},
        {"entry point", pe + 24 + 16},
        {"code", p.imageEnd / 3},
        {"last byte of the image", p.imageEnd - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = built;
        damaged[c.offset] ^= 0x10;
        zvtest::WriteFile(dir / "d.exe", damaged);
        for (const std::string& command : {"verify " + Quote(dir / "d.exe"),
                                           "extract " + Quote(dir / "d.exe") + " -d " + Quote(dir / "d")}) {
            r = Zvpack(command);
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find("the stub's image is damaged"), std::string::npos) << r.out;
        }
    }

    // The fields a signing tool rewrites (CheckSum, the security directory entry) are not counted.
    Bytes resigned = built;
    for (std::uint32_t at : {pe + 24 + 64, pe + 24 + 128, pe + 24 + 132})
        resigned[at] ^= 0x5A;
    EXPECT_TRUE(ReadBack(resigned).imageRecord);

    ASSERT_EQ(Build("--title T --language none --no-image-crc").status, 0);
    const zvpack::Package without = ReadBack(zvtest::ReadFile(dir / "p.exe"));
    EXPECT_FALSE(without.imageRecord);
    EXPECT_TRUE(without.integrityRecord);
    r = Zvpack("verify " + Quote(dir / "p.exe"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(", no image CRC-32\n"), std::string::npos) << r.out;
}

// A package signed after building keeps working: the signing tool pads the file and appends its
// certificate table behind the pieces, which verify names; bytes of any other kind there are only counted.
TEST_F(ZvpackPackage, SignedAfterBuildingVerifiesAndExtracts) {
    if (!zvtest::HaveProgram("osslsigncode") || !zvtest::HaveProgram("openssl"))
        GTEST_SKIP() << "no osslsigncode";
    ASSERT_EQ(Build("--destination 'C:\\App' --password " + Quote(kPassword)).status, 0);
    const auto made = zvtest::RunShell(
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quote(dir / "k.pem") + " -out " +
        Quote(dir / "c.pem") + " -days 2 -subj /CN=Test >/dev/null 2>&1 && osslsigncode sign -certs " +
        Quote(dir / "c.pem") + " -key " + Quote(dir / "k.pem") + " -in " + Quote(dir / "p.exe") + " -out " +
        Quote(dir / "s.exe") + " && osslsigncode verify -CAfile " + Quote(dir / "c.pem") + " -in " +
        Quote(dir / "s.exe"));
    ASSERT_EQ(made.status, 0) << made.out;
    const Bytes signedFile = zvtest::ReadFile(dir / "s.exe");
    const zvpack::Package p = ReadBack(signedFile);
    EXPECT_GE(p.certificateOffset, p.piecesEnd);
    EXPECT_EQ(p.certificateOffset + p.certificateSize, signedFile.size());

    Bytes junk = zvtest::ReadFile(dir / "p.exe");
    junk.insert(junk.end(), 100, 0x5A);
    zvtest::WriteFile(dir / "junk.exe", junk);
    struct Case {
        const char* file;
        std::string line;
    } cases[] = {
        {"s.exe", "signed: a certificate table of " + std::to_string(p.certificateSize) +
                      " bytes follows the last piece\n"},
        {"junk.exe", "100 bytes follow the last piece (they are never read)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto v = Zvpack("verify " + Quote(dir / c.file) + " --password " + Quote(kPassword));
        EXPECT_EQ(v.status, 0) << v.out;
        EXPECT_NE(v.out.find(c.line), std::string::npos) << v.out;
        const std::string out = std::string("out-") + c.file;
        const auto x = Zvpack("extract " + Quote(dir / c.file) + " --password " + Quote(kPassword) + " -d " +
                              Quote(dir / out));
        ASSERT_EQ(x.status, 0) << x.out;
        ExpectExtracted(out);
    }
}

TEST_F(ZvpackPackage, VerifyCatchesFaultsInsideAPackage) {
    zvtest::WriteFile(dir / "noise.bin", zvtest::RandomBytes(300, 5));
    struct Case {
        const char* what;
        std::string options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a piece that is no cabinet", "--raw-piece " + Quote(dir / "noise.bin"),
         "piece 3: Input file is not a cabinet.\n"},
        {"a record running past the header block", "--raw-tail 05FF", "the header block is damaged"},
        {"entry points without a library", "--entry-points 1", "no ExtensionLibrary comes before it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Build(c.options).status, 0);
        const auto r = Zvpack("verify " + Quote(dir / "p.exe"));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

TEST_F(ZvpackPackage, AFileSplitAcrossPiecesIsAnError) {
    zvpack::CabWriterOptions options;
    options.splitPoints = {20000};
    options.cabinetNames = {"one.cab", "two.cab"};
    zvpack::CabinetSet set;
    std::string error;
    ASSERT_TRUE(zvpack::WriteCabinetSet(
        {zvtest::Folder(zvtest::Stored, {zvtest::File("long.bin", zvtest::RandomBytes(40000, 7))})}, options,
        set, error))
        << error;
    ASSERT_EQ(set.cabinets.size(), 2u);
    zvtest::WriteFile(dir / "one.cab", set.cabinets[0]);
    zvtest::WriteFile(dir / "two.cab", set.cabinets[1]);
    const auto built =
        Zvpack("build --stub " + Quote(stub) + " -o " + Quote(dir / "p.exe") + " --raw-piece " +
               Quote(dir / "one.cab") + " --raw-piece " + Quote(dir / "two.cab"));
    ASSERT_EQ(built.status, 0) << built.out;
    for (const std::string command : {"verify", "extract"}) {
        const auto r = Zvpack(command + " " + Quote(dir / "p.exe") +
                              (command == "extract" ? " -d " + Quote(dir / "out") : ""));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("zvpack: " + dir / "p.exe" + ": piece 1: a file is split across pieces"),
                  std::string::npos)
            << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "out/long.bin")) << "a half-written file stays behind";
}

// Without --language a package carries the English language file, so no page shows a placeholder;
// "none" leaves it out, on the command line and in a project file.
TEST_F(ZvpackPackage, TheEnglishLanguageFileIsEmbeddedUnlessNone) {
    const Bytes english = zvtest::ReadFile(ZV_ENGLISH_LANGUAGE);
    zvtest::WriteFile(dir / "none.ini", Bytes{'[', 'p', 'a', 'c', 'k', 'a', 'g', 'e', ']', '\n', 'l', 'a',
                                              'n', 'g', 'u', 'a', 'g', 'e', '=', 'n', 'o', 'n',  'e', '\n'});
    struct Case {
        std::string project; // a project file given first
        std::string options;
        bool embedded;
    };
    for (const Case& c :
         {Case{"", "", true}, Case{"", "--language none", false}, Case{Quote(dir / "none.ini"), "", false}}) {
        const auto r = Zvpack("build " + c.project + " --stub " + Quote(stub) + " -o " +
                              Quote(dir / "p.exe") + " --title T " + c.options + " " + Quote(dir / "in"));
        ASSERT_EQ(r.status, 0) << c.project << c.options << r.out;
        const zvpack::Package p = ReadBack(zvtest::ReadFile(dir / "p.exe"));
        Bytes found;
        for (const auto& record : p.records)
            if (record.tag == zv::TAG_LANGUAGE_FILE) ASSERT_TRUE(zvpack::SzddExpand(record.payload, found));
        EXPECT_EQ(found, c.embedded ? english : Bytes{}) << c.project << c.options;
    }
}

TEST_F(ZvpackPackage, BlobRecordsHoldWhatTheOptionsAskedFor) {
    const Bytes welcome = TextBytes(9000, 11);
    const Bytes language = TextBytes(700, 12);
    const Bytes library = zvtest::RandomBytes(2000, 13);
    zvtest::WriteFile(dir / "welcome.txt", welcome);
    zvtest::WriteFile(dir / "lang.ini", language);
    // A file compressed elsewhere is stored as it is with "none", for the stub's expansion to undo.
    const Bytes precompressed = zvpack::SzddCompress(library, 'l');
    zvtest::WriteFile(dir / "ext.dl_", precompressed);
    const auto r = Build("--welcome " + Quote(dir / "welcome.txt") +
                         " --entry-points 5 --blob-compress none --language " + Quote(dir / "lang.ini") +
                         " --extension " + Quote(dir / "ext.dl_"));
    ASSERT_EQ(r.status, 0) << r.out;
    const zvpack::Package p = ReadBack(zvtest::ReadFile(dir / "p.exe"));
    std::vector<std::uint8_t> tags;
    for (const auto& record : p.records)
        tags.push_back(record.tag);
    // The entry point mask follows the library, whatever the order on the command line; the stub image's
    // CRC-32 and the integrity record come last.
    EXPECT_EQ(tags, (std::vector<std::uint8_t>{zv::TAG_WELCOME_TEXT, zv::TAG_LANGUAGE_FILE,
                                               zv::TAG_EXTENSION_LIBRARY, zv::TAG_ENTRY_POINT_MASK,
                                               zv::TAG_IMAGE_CRC, zv::TAG_HEADER_CRC}));
    ASSERT_EQ(p.records.size(), 6u);
    EXPECT_TRUE(zvpack::IsSzdd(p.records[0].payload));
    EXPECT_LT(p.records[0].payload.size(), welcome.size() / 2);
    if (zvtest::HaveProgram("msexpand")) {
        zvtest::WriteFile(dir / "blob", p.records[0].payload);
        const auto x =
            zvtest::RunShell("msexpand < " + Quote(dir / "blob") + " > " + Quote(dir / "blob.out"));
        ASSERT_EQ(x.status, 0) << x.out;
        EXPECT_EQ(zvtest::ReadFile(dir / "blob.out"), welcome);
    }
    EXPECT_EQ(p.records[1].payload, language);
    EXPECT_EQ(p.records[2].payload, precompressed);
    EXPECT_EQ(p.records[3].payload, Bytes{5});

    const auto v = Zvpack("verify " + Quote(dir / "p.exe"));
    EXPECT_EQ(v.status, 0) << v.out;
    for (const std::string& line :
         {"WelcomeText       ( 16): " + std::to_string(p.records[0].payload.size()) +
              " bytes, SZDD, expands to 9000 bytes\n",
          std::string("LanguageFile      ( 15): 700 bytes, stored plain\n"),
          std::string("EntryPointMask    (152): 5 (0x05)\n")})
        EXPECT_NE(v.out.find(line), std::string::npos) << line << v.out;

    // A blob too large for a record even when compressed.
    zvtest::WriteFile(dir / "big.bin", zvtest::RandomBytes(100000, 14));
    const auto big = Build("--extension " + Quote(dir / "big.bin"));
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.out.find("zvpack: " + dir / "big.bin" + ": too large for a header record: "),
              std::string::npos)
        << big.out;
}

} // namespace
