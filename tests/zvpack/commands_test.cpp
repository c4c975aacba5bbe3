// Guards the zvpack commands cab, list and extract from the outside: exit codes and the exact message
// for usage errors, unreadable inputs, every reader error a cabinet can cause, and stored names that
// would leave the target folder; the listing's text; extraction of times, the read-only attribute and
// folders; and how `build` turns its inputs and --piece cabinets into pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "cab_writer.h"
#include "piece_sources.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

namespace fs = std::filesystem;
using namespace zvpack;
using zvtest::File;
using zvtest::Folder;
using zvtest::Mszip;
using zvtest::Quote;
using zvtest::RunShell;
using zvtest::Stored;
using zvtest::TempDir;
using zvtest::TextBytes;

// Runs the built zvpack through the shell with `args` passed as they stand, so each caller quotes
// its own paths; `out` carries the messages the tests compare, errors included.
zvtest::RunResult Zvpack(const std::string& args) {
    return RunShell(Quote(ZVPACK_BINARY) + " " + args);
}

// When there is no newline, find gives npos and substr(0, npos) takes the whole text: "a\nb" gives
// "a", "abc" gives "abc".
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Searches again from the start after each replacement, so it ends only when `to` does not contain
// `from`; the callers only replace the "{dir}" placeholder with a folder path.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, from.size(), to);
    return text;
}

// 5000 + 70000 = 75000 bytes in one MSZIP folder. A cabinet data block holds at most 32768
// uncompressed bytes, so the folder spans several blocks, which the checksum case relies on when
// it damages dataBlocks[1]. The second file's stored name carries a folder part.
std::vector<CabFolderSpec> SmallFolders() {
    return {Folder(Mszip, {File("a.txt", TextBytes(5000, 1)), File("dir\\b.txt", TextBytes(70000, 2))})};
}

// Writes one cabinet, built whole in memory by MakeCabinet, as dir/name; the options default to
// the writer's own.
void WriteCab(const TempDir& dir, const std::string& name, const std::vector<CabFolderSpec>& folders,
              const CabWriterOptions& options = {}) {
    zvtest::WriteFile(dir / name, MakeCabinet(folders, options));
}

// A two-cabinet set written as disk1.cab and disk2.cab.
CabinetSet TwoCabinets(std::uint16_t setId, std::uint8_t dataReserve) {
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void, and this one returns the set.
    CabWriterOptions o;
    o.setId = setId;
    o.dataReserve = dataReserve;
    o.splitPoints = {3000};
    CabinetSet set;
    std::string error;
    // setId and dataReserve are the only inputs that vary, so the error cases can pair a first
    // cabinet with a second one from another set or with other reserve sizes.
    EXPECT_TRUE(
        WriteCabinetSet({Folder(Stored, {File("span.bin", zvtest::RandomBytes(6000, 3))})}, o, set, error));
    EXPECT_EQ(set.cabinets.size(), 2u);
    return set;
}

// One command-line failure: `setup` builds its inputs in a fresh folder, `args` runs zvpack, and
// `exit` and `message` are what must come back.
struct ErrorCase {
    const char* what;
    std::function<void(const TempDir&)> setup;
    const char* args; // {dir} stands for the test's folder
    // 2 for usage errors, where no input was read, and 1 for failures met while reading or
    // writing, as the cases below use them.
    int exit;
    const char* message; // the first line of the output, {dir} as above
};

// Built once on first call and kept for the program's life; the test makes a new TempDir for each
// entry.
const std::vector<ErrorCase>& ErrorCases() {
    static const std::vector<ErrorCase> cases = {
        {"cab without output", [](const TempDir&) {}, "cab {dir}/x", 2,
         "zvpack: cab: no output file (-o OUT.cab)"},
        {"cab with unknown method", [](const TempDir&) {}, "cab -o {dir}/o.cab --compress zip {dir}/x", 2,
         "zvpack: cab: --compress takes none, mszip[:fast|best], lzx[:15..21][:fast|best] or "
         "quantum[:10..21][:fast|best]"},
        {"cab without inputs", [](const TempDir&) {}, "cab -o {dir}/o.cab", 2, "zvpack: cab: no inputs"},
        {"cab of a missing input", [](const TempDir&) {}, "cab -o {dir}/o.cab {dir}/nothere", 1,
         "zvpack: {dir}/nothere: cannot read: No such file or directory"},
        {"cab of two inputs with one name",
         [](const TempDir& d) {
             // a.txt and x/A.TXT differ only in case, and the expected message reports them as one
             // stored name.
             fs::create_directories(d / "x");
             zvtest::WriteFile(d / "a.txt", "1");
             zvtest::WriteFile(d / "x/A.TXT", "2");
         },
         "cab -o {dir}/o.cab {dir}/a.txt {dir}/x", 1,
         "zvpack: {dir}/a.txt and {dir}/x/A.TXT: both would be stored as \"A.TXT\""},
        // Names Windows cannot create as they stand are refused when packing, as the stub refuses them.
        {"cab of a device name",
         [](const TempDir& d) {
             // The device name sits inside a subfolder, so the check looks at each part of the
             // stored path and not only at its first part.
             fs::create_directories(d / "x/sub");
             zvtest::WriteFile(d / "x/sub/nul.txt", "1");
         },
         "cab -o {dir}/o.cab {dir}/x", 1,
         "zvpack: {dir}/x/sub/nul.txt: cannot be stored as \"sub\\nul.txt\": it names a device (CON, NUL, "
         "AUX, "
         "PRN, COM1-COM9, LPT1-LPT9)"},
        {"cab of a name ending in a dot",
         [](const TempDir& d) {
             fs::create_directories(d / "x");
             zvtest::WriteFile(d / "x/name.", "1");
         },
         "cab -o {dir}/o.cab {dir}/x", 1,
         "zvpack: {dir}/x/name.: cannot be stored as \"name.\": a part of it ends in a dot or a blank"},
        {"cab of a reserved character", [](const TempDir& d) { zvtest::WriteFile(d / "what?.txt", "1"); },
         "cab -o {dir}/o.cab {dir}/what?.txt", 1,
         "zvpack: {dir}/what?.txt: cannot be stored as \"what?.txt\": it holds a control character or one "
         "of < > \" | ? *"},
        {"list without a cabinet", [](const TempDir&) {}, "list", 2, "zvpack: list: no cabinet given"},
        {"list of two cabinets", [](const TempDir&) {}, "list a.cab b.cab", 2,
         "zvpack: list: give one cabinet"},
        {"extract without a cabinet", [](const TempDir&) {}, "extract -d {dir}", 2,
         "zvpack: extract: no cabinet given"},
        {"extract with unknown option", [](const TempDir&) {}, "extract x.cab --force", 2,
         "zvpack: extract: unknown option --force"},
        {"missing cabinet", [](const TempDir&) {}, "list {dir}/none.cab", 1,
         "zvpack: {dir}/none.cab: Missing cabinet file!"},
        {"not a cabinet",
         [](const TempDir& d) { zvtest::WriteFile(d / "t.cab", "just some text here, not MSCF"); },
         "list {dir}/t.cab", 1, "zvpack: {dir}/t.cab: Input file is not a cabinet."},
        {"bad version",
         [](const TempDir& d) {
             // Overwrites the version byte of an otherwise valid cabinet with a value the reader
             // rejects.
             auto cab = MakeCabinet(SmallFolders());
             cab[CAB_HEADER_VERSION] = 4;
             zvtest::WriteFile(d / "v.cab", cab);
         },
         "extract {dir}/v.cab -d {dir}/out", 1, "zvpack: {dir}/v.cab: Bad cabinet version."},
        {"checksum mismatch",
         [](const TempDir& d) {
             CabinetSet set;
             std::string e;
             WriteCabinetSet(SmallFolders(), {}, set, e);
             // Checksums are on by default, so flipping one bit 12 bytes into the second block's
             // payload breaks that block's checksum before any decoding.
             set.cabinets[0][set.layouts[0].dataBlocks[1] + CAB_DATA_HEADER_SIZE + 12] ^= 0x10;
             zvtest::WriteFile(d / "c.cab", set.cabinets[0]);
         },
         "extract {dir}/c.cab -d {dir}/out", 1, "zvpack: {dir}/c.cab: Corrupt cabinet file!"},
        {"unknown method",
         [](const TempDir& d) {
             auto folders = SmallFolders();
             // A type word the reader does not accept, as the expected message shows.
             folders[0].typeWord = 4;
             WriteCab(d, "m.cab", folders);
         },
         "extract {dir}/m.cab -d {dir}/out", 1, "zvpack: {dir}/m.cab: Invalid file compression type!"},
        {"broken deflate stream",
         [](const TempDir& d) {
             CabWriterOptions o;
             // With checksums off, the damaged byte below is not caught by a block checksum and
             // reaches the MSZIP decoder, which reports the CRC failure.
             o.checksums = false;
             CabinetSet set;
             std::string e;
             WriteCabinetSet(SmallFolders(), o, set, e);
             set.cabinets[0][set.layouts[0].dataBlocks[0] + CAB_DATA_HEADER_SIZE + 1] = 'X'; // "CK" -> "CX"
             zvtest::WriteFile(d / "d.cab", set.cabinets[0]);
         },
         "extract {dir}/d.cab -d {dir}/out", 1, "zvpack: {dir}/d.cab: CRC failure."},
        {"next cabinet missing",
         [](const TempDir& d) { zvtest::WriteFile(d / "disk1.cab", TwoCabinets(7, 0).cabinets[0]); },
         "extract {dir}/disk1.cab -d {dir}/out", 1, "zvpack: {dir}/disk2.cab: Missing cabinet file!"},
        {"next cabinet of another set",
         [](const TempDir& d) {
             // Both cabinets are valid seconds of a set, but disk2 comes from set 8 while disk1
             // names set 7.
             zvtest::WriteFile(d / "disk1.cab", TwoCabinets(7, 0).cabinets[0]);
             zvtest::WriteFile(d / "disk2.cab", TwoCabinets(8, 0).cabinets[1]);
         },
         "extract {dir}/disk1.cab -d {dir}/out", 1,
         "zvpack: {dir}/disk2.cab: Incorrect cabinet file selected"},
        {"next cabinet with other reserves",
         [](const TempDir& d) {
             // Same set id, but the second cabinet reserves 4 bytes per data block where the first
             // reserves none.
             zvtest::WriteFile(d / "disk1.cab", TwoCabinets(7, 0).cabinets[0]);
             zvtest::WriteFile(d / "disk2.cab", TwoCabinets(7, 4).cabinets[1]);
         },
         "extract {dir}/disk1.cab -d {dir}/out", 1,
         "zvpack: {dir}/disk2.cab: Reserve sizes differ between cabinets"},
    };
    return cases;
}

// Each case gets its own folder, so files left by one case cannot satisfy or break another.
TEST(ZvpackCommands, ErrorsGiveTheirExitCodeAndOneMessage) {
    for (const ErrorCase& c : ErrorCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.setup(dir);
        const zvtest::RunResult r = Zvpack(Replace(c.args, "{dir}", dir.path().string()));
        EXPECT_EQ(r.status, c.exit) << r.out;
        EXPECT_EQ(FirstLine(r.out), Replace(c.message, "{dir}", dir.path().string()));
        // The only newline must be the last character. Empty output would pass here too, because
        // size() - 1 then equals npos, but the FirstLine comparison above fails it.
        if (c.exit == 1) EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one message only:\n" << r.out;
    }
}

TEST(ZvpackCommands, ExtractRefusesNamesTheStubRefuses) {
    struct Case {
        const char* name;
        const char* reason;
    };
    // The six traversal and absolute-path forms share this reason, whether they use backslashes,
    // slashes or a drive letter.
    constexpr const char* kOutside = "it leads outside the target folder";
    const Case cases[] = {
        {"..\\evil.txt", kOutside},
        {"\\abs.txt", kOutside},
        {"/abs.txt", kOutside},
        {"C:\\evil.txt", kOutside},
        {"a\\..\\..\\evil.txt", kOutside},
        {"a/../../evil.txt", kOutside},
        {"a<b.txt", "it holds a control character or one of < > \" | ? *"},
        {"tab\there.txt", "it holds a control character or one of < > \" | ? *"},
        {"CON", "it names a device (CON, NUL, AUX, PRN, COM1-COM9, LPT1-LPT9)"},
        {"sub\\lpt1.log", "it names a device (CON, NUL, AUX, PRN, COM1-COM9, LPT1-LPT9)"},
        {"evil.txt.", "a part of it ends in a dot or a blank"},
        {"evil \\x.txt", "a part of it ends in a dot or a blank"},
    };
    for (const Case& c : cases) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        TempDir dir;
        // fine.txt comes first, so the refusal happens partway through the extraction.
        WriteCab(dir, "e.cab",
                 {Folder(Stored, {File("fine.txt", TextBytes(10, 1)), File(name, TextBytes(10, 2))})});
        fs::create_directories(dir / "deep/out");
        const zvtest::RunResult r =
            Zvpack("extract " + Quote(dir / "e.cab") + " -d " + Quote(dir / "deep/out"));
        EXPECT_EQ(r.status, 1);
        // The whole output is one line, quoting the stored name exactly as stored.
        EXPECT_EQ(r.out, "zvpack: " + (dir / "e.cab") + ": refusing stored name \"" + name +
                             "\": " + c.reason + "\n");
        EXPECT_FALSE(fs::exists(dir / "deep/evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    }
}

// A name flagged UTF-8 is written and listed as its bytes stand, and refused when it is not strictly
// UTF-8 or breaks the rules once decoded; any other name is in Windows-1252, the packager's ANSI code
// page, and becomes UTF-8 on the host (UTF-8 bytes without the flag too, as Windows would spell them).
TEST(ZvpackCommands, NamesFollowTheirUtf8Flag) {
    struct Case {
        const char* what;
        std::string stored;
        bool flagged;
        std::string host;    // the name written and listed; empty when refused
        const char* refusal; // the reason extract gives
    };
    const char* const kNotUtf8 = "it is flagged UTF-8 but is not UTF-8";
    const Case cases[] = {
        {"Windows-1252 e acute", "caf\xE9.txt", false, "caf\xC3\xA9.txt", nullptr},
        {"Windows-1252 from 0x80 to 0x9F", "\x80 \x8A \x9F.txt", false, "\xE2\x82\xAC \xC5\xA0 \xC5\xB8.txt",
         nullptr},
        {"a byte Windows-1252 leaves unassigned", "x\x81.txt", false, "x\xC2\x81.txt", nullptr},
        {"UTF-8 bytes without the flag", "caf\xC3\xA9.txt", false, "caf\xC3\x83\xC2\xA9.txt", nullptr},
        {"flagged Latin", "caf\xC3\xA9.txt", true, "caf\xC3\xA9.txt", nullptr},
        {"flagged Japanese in a folder", "\xE6\x97\xA5\\\xE6\x9C\xAC.txt", true,
         "\xE6\x97\xA5/\xE6\x9C\xAC.txt", nullptr},
        {"flagged emoji", "\xF0\x9F\x98\x80.txt", true, "\xF0\x9F\x98\x80.txt", nullptr},
        {"flagged Windows-1252", "caf\xE9.txt", true, "", kNotUtf8},
        {"flagged overlong dots", "\xC0\xAE\xC0\xAE\\x.txt", true, "", kNotUtf8},
        {"flagged surrogate", "\xED\xA0\x80.txt", true, "", kNotUtf8},
        {"flagged, cut short", "caf\xC3", true, "", kNotUtf8},
        {"flagged, leaving the folder", "..\\caf\xC3\xA9.txt", true, "",
         "it leads outside the target folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        CabFileSpec f = File(c.stored, TextBytes(10, 1));
        // Only this entry is flagged; fine.txt keeps its plain name.
        if (c.flagged) f.attributes |= CAB_ATTRIBUTE_UTF8_NAME;
        WriteCab(dir, "n.cab", {Folder(Stored, {File("fine.txt", TextBytes(10, 2)), f})});
        const zvtest::RunResult r = Zvpack("extract " + Quote(dir / "n.cab") + " -d " + Quote(dir / "out"));
        if (c.refusal) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "zvpack: " + (dir / "n.cab") + ": refusing stored name \"" + c.stored +
                                 "\": " + c.refusal + "\n");
            // The refusal stops at the bad entry, but fine.txt, stored before it, has already been
            // written.
            EXPECT_EQ(zvtest::ReadFile(dir / "out/fine.txt"), TextBytes(10, 2));
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(zvtest::ReadFile(dir / ("out/" + c.host)), TextBytes(10, 1));
        const zvtest::RunResult l = Zvpack("list " + Quote(dir / "n.cab"));
        std::string listed = c.host;
        // The listing shows decoded names with Windows separators, so a host name "a/b.txt" is
        // looked for as "a\\b.txt".
        std::replace(listed.begin(), listed.end(), '/', '\\');
        EXPECT_NE(l.out.find("  " + listed + "\n"), std::string::npos) << l.out;
    }
}

TEST(ZvpackCommands, ListShowsEntriesAsStored) {
    CabFileSpec a = File("a.txt", TextBytes(10, 1));
    a.date = DosDate(1999, 12, 31);
    a.time = DosTime(23, 59, 58);
    a.attributes = CAB_ATTRIBUTE_READ_ONLY | CAB_ATTRIBUTE_ARCHIVE;
    // b keeps File's default date and time, which the second line of the expected listing shows.
    CabFileSpec b = File("dir\\b.bin", {});
    b.attributes = CAB_ATTRIBUTE_HIDDEN | CAB_ATTRIBUTE_SYSTEM | CAB_ATTRIBUTE_RUN;
    TempDir dir;
    WriteCab(dir, "l.cab", {Folder(Mszip, {a, b})});
    const zvtest::RunResult r = Zvpack("list " + Quote(dir / "l.cab"));
    EXPECT_EQ(r.status, 0);
    // Sizes are right-aligned and the attribute flags sit in the order r, h, s, a, x, each shown
    // as '-' when clear; the summary counts files and stored bytes.
    EXPECT_EQ(r.out, "        10  1999-12-31 23:59:58  r--a-  a.txt\n"
                     "         0  2024-01-01 12:00:00  -hs-x  dir\\b.bin\n"
                     "2 files, 10 bytes\n");
}

// span.bin is cut across the two cabinets, so each listing tags it with a different note.
TEST(ZvpackCommands, ListMarksFilesThatContinue) {
    TempDir dir;
    const CabinetSet set = TwoCabinets(7, 0);
    zvtest::WriteFile(dir / "disk1.cab", set.cabinets[0]);
    zvtest::WriteFile(dir / "disk2.cab", set.cabinets[1]);
    EXPECT_NE(
        Zvpack("list " + Quote(dir / "disk1.cab")).out.find("span.bin  (continues in the next cabinet)"),
        std::string::npos);
    EXPECT_NE(Zvpack("list " + Quote(dir / "disk2.cab"))
                  .out.find("span.bin  (continued from the previous cabinet)"),
              std::string::npos);
}

TEST(ZvpackCommands, CabAndExtractKeepFoldersTimesAndReadOnly) {
    TempDir dir;
    fs::create_directories(dir / "in/sub/deeper");
    zvtest::WriteFile(dir / "in/top.txt", TextBytes(1000, 1));
    zvtest::WriteFile(dir / "in/sub/deeper/ro.bin", zvtest::RandomBytes(50000, 2));
    zvtest::WriteFile(dir / "single.txt", TextBytes(7, 3));
    // Clears every write bit, so the packer stores the read-only attribute.
    fs::permissions(dir / "in/sub/deeper/ro.bin", fs::perms::owner_read | fs::perms::group_read);
    // DOS times keep seconds in two-second steps, so 08 is stored as 4 and comes back exact; an
    // odd second would not survive the round trip.
    const std::time_t when = FromDosDateTime(DosDate(2010, 3, 4), DosTime(5, 6, 8));
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "in/top.txt").c_str(), times, 0), 0);

    for (const char* method : {"none", "mszip", "lzx", "lzx:15:best", "quantum", "quantum:12:best"}) {
        SCOPED_TRACE(method);
        const std::string cab = dir / (std::string(method) + ".cab");
        zvtest::RunResult r = Zvpack("cab -o " + Quote(cab) + " --compress " + method + " " +
                                     Quote(dir / "in") + " " + Quote(dir / "single.txt"));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string listing = Zvpack("list " + Quote(cab)).out;
        // top.txt stayed writable, so it has no 'r'; ro.bin below has.
        EXPECT_NE(listing.find("2010-03-04 05:06:08  ---a-  top.txt\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("r--a-  sub\\deeper\\ro.bin\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("  single.txt\n"), std::string::npos) << listing;

        // Twice: the second run replaces the read-only file of the first.
        for (int run = 0; run < 2; ++run) {
            r = Zvpack("extract " + Quote(cab) + " -d " + Quote(dir / "out"));
            ASSERT_EQ(r.status, 0) << r.out;
        }
        // 1000 + 50000 + 7 = 51007 bytes over the three files; only the second run's summary is
        // compared.
        EXPECT_EQ(r.out, "3 files, 51007 bytes extracted into " + (dir / "out") + "\n");
        EXPECT_EQ(zvtest::ReadFile(dir / "out/sub/deeper/ro.bin"), zvtest::RandomBytes(50000, 2));
        EXPECT_EQ(zvtest::ReadFile(dir / "out/single.txt"), TextBytes(7, 3));
        struct stat st;
        ASSERT_EQ(stat((dir / "out/top.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, when);
        // Writable files come back writable and the read-only one comes back with no write bit for
        // anyone.
        EXPECT_TRUE(st.st_mode & S_IWUSR);
        ASSERT_EQ(stat((dir / "out/sub/deeper/ro.bin").c_str(), &st), 0);
        EXPECT_FALSE(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    }
}

// The level in --compress reaches the encoder: the best level packs text smaller than the fast one.
TEST(ZvpackCommands, CabCompressLevelReachesTheEncoder) {
    TempDir dir;
    zvtest::WriteFile(dir / "t.txt", TextBytes(300000, 4));
    for (const char* method : {"lzx", "quantum"}) {
        SCOPED_TRACE(method);
        std::uintmax_t sizes[2] = {};
        for (int best = 0; best < 2; ++best) {
            const std::string cab = dir / "o.cab";
            // Both runs use the 21-bit window, so only the level differs between the two sizes.
            const std::string compress = std::string(method) + (best ? ":21:best" : ":21:fast");
            zvtest::RunResult r =
                Zvpack("cab -o " + Quote(cab) + " --compress " + compress + " " + Quote(dir / "t.txt"));
            ASSERT_EQ(r.status, 0) << r.out;
            // The size is taken before extracting, since the next method overwrites o.cab.
            sizes[best] = fs::file_size(cab);
            r = Zvpack("extract " + Quote(cab) + " -d " + Quote(dir / "out"));
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(zvtest::ReadFile(dir / "out/t.txt"), TextBytes(300000, 4));
        }
        // Strictly smaller: an equal size would mean the level did not reach the encoder.
        EXPECT_LT(sizes[1], sizes[0]);
    }
}

TEST(PieceSources, InputsMakeOneCabinetAndReadyCabinetsStayUnchanged) {
    TempDir dir;
    zvtest::WriteFile(dir / "a.txt", TextBytes(100, 1));
    // Bytes that are not a cabinet, to show raw pieces are copied without being read as one.
    const std::vector<std::uint8_t> ready = {'n', 'o', 't', ' ', 'e', 'v', 'e',
                                             'n', ' ', 'a', ' ', 'c', 'a', 'b'};
    zvtest::WriteFile(dir / "raw.bin", ready);
    const auto cabinet = MakeCabinet(SmallFolders());
    zvtest::WriteFile(dir / "ready.cab", cabinet);

    PieceOptions options;
    options.compress = "none";
    options.cabinetPieces = {dir / "ready.cab"};
    options.rawPieces = {dir / "raw.bin"};
    std::vector<std::vector<std::uint8_t>> pieces;
    // The inputs become pieces[0]; the --piece cabinets and raw files follow in that order, byte
    // for byte.
    ASSERT_TRUE(CollectPieces({{dir / "a.txt", ""}}, options, pieces));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1], cabinet);
    EXPECT_EQ(pieces[2], ready);
    zvtest::WriteFile(dir / "p.cab", pieces[0]);
    // pieces[0] is an ordinary cabinet that list can read on its own.
    EXPECT_NE(Zvpack("list " + Quote(dir / "p.cab")).out.find("a.txt\n1 file, 100 bytes\n"),
              std::string::npos);

    pieces.clear();
    options.cabinetPieces.clear();
    options.rawPieces.clear();
    // No inputs and no ready pieces leave nothing to build, so CollectPieces fails.
    EXPECT_FALSE(CollectPieces({}, options, pieces));
}

} // namespace
