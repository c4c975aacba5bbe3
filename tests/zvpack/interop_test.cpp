// Guards interoperation with real cabinet tools, byte for byte: every cabinet and cabinet set our writer
// makes passes `cabextract -t` and `cabextract` extracts the bytes, names and times we put in (stored
// and MSZIP, with and without reserves and checksums, several folders, spanning sets); the same
// cabinets and sets, and every cabinet `gcab` makes (with and without -z), extract byte-identical
// through `zvpack extract`, that is through our own reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "cab_writer.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

using namespace zvpack;
using zvtest::File;
using zvtest::Folder;
using zvtest::Mszip;
using zvtest::Quote;
using zvtest::RunShell;
using zvtest::TempDir;
using zvtest::TextBytes;
using zvtest::WriterCase;
using zvtest::WriterCases;

void WriteSet(const CabinetSet& set, const TempDir& dir) {
    for (std::size_t i = 0; i < set.cabinets.size(); ++i)
        zvtest::WriteFile(dir / set.names[i], set.cabinets[i]);
}

std::string HostPath(std::string name) {
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    return name;
}

// The folder `out` holds exactly the files of `folders`, with their bytes.
void ExpectExtracted(const std::vector<CabFolderSpec>& folders, const std::string& out) {
    std::size_t count = 0;
    for (const CabFolderSpec& f : folders)
        for (const CabFileSpec& file : f.files) {
            EXPECT_EQ(zvtest::ReadFile(out + "/" + HostPath(file.name)), file.data) << file.name;
            ++count;
        }
    std::size_t found = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(out, ec))
        if (e.is_regular_file()) ++found;
    EXPECT_EQ(found, count);
}

TEST(CabWriterInterop, CabextractTestsAndExtractsEveryCase) {
    if (!zvtest::HaveProgram("cabextract")) GTEST_SKIP() << "cabextract is not installed";
    for (const WriterCase& c : WriterCases()) {
        SCOPED_TRACE(c.name);
        CabinetSet set;
        std::string error;
        ASSERT_TRUE(WriteCabinetSet(c.folders, c.options, set, error)) << error;
        EXPECT_GE(set.cabinets.size(), c.minCabinets);
        TempDir dir;
        WriteSet(set, dir);
        const std::string first = Quote(dir / set.names[0]);
        const zvtest::RunResult t = RunShell("cabextract -t " + first);
        EXPECT_EQ(t.status, 0) << t.out;
        EXPECT_NE(t.out.find("All done, no errors."), std::string::npos) << t.out;
        const zvtest::RunResult x = RunShell("cabextract -q -d " + Quote(dir / "out") + " " + first);
        ASSERT_EQ(x.status, 0) << x.out;
        ExpectExtracted(c.folders, dir / "out");
    }
}

TEST(CabWriterInterop, CabextractShowsTheDatesAndTimesWritten) {
    if (!zvtest::HaveProgram("cabextract")) GTEST_SKIP() << "cabextract is not installed";
    CabFileSpec a = File("a.txt", TextBytes(10, 1));
    a.date = DosDate(1999, 12, 31);
    a.time = DosTime(23, 59, 58);
    CabFileSpec b = File("b.txt", TextBytes(10, 2));
    b.date = DosDate(2107, 2, 3);
    b.time = DosTime(4, 5, 6);
    TempDir dir;
    zvtest::WriteFile(dir / "t.cab", MakeCabinet({Folder(Mszip, {a, b})}));
    const zvtest::RunResult l = RunShell("cabextract -l " + Quote(dir / "t.cab"));
    EXPECT_NE(l.out.find("31.12.1999 23:59:58 | a.txt"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("03.02.2107 04:05:06 | b.txt"), std::string::npos) << l.out;
}

zvtest::RunResult ZvpackExtract(const std::string& cabinet, const std::string& out) {
    return RunShell(Quote(ZVPACK_BINARY) + " extract " + Quote(cabinet) + " -d " + Quote(out));
}

TEST(CabWriterInterop, OurReaderExtractsEveryCase) {
    for (const WriterCase& c : WriterCases()) {
        SCOPED_TRACE(c.name);
        CabinetSet set;
        std::string error;
        ASSERT_TRUE(WriteCabinetSet(c.folders, c.options, set, error)) << error;
        TempDir dir;
        WriteSet(set, dir);
        const zvtest::RunResult x = ZvpackExtract(dir / set.names[0], dir / "out");
        ASSERT_EQ(x.status, 0) << x.out;
        ExpectExtracted(c.folders, dir / "out");
        // Stored times come back as the files' modification times (local time; the tests run in UTC).
        const CabFileSpec& file = c.folders.front().files.front();
        struct stat st;
        ASSERT_EQ(stat((dir / ("out/" + HostPath(file.name))).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, FromDosDateTime(file.date, file.time));
    }
}

// gcab (with -z: MSZIP) makes cabinets of the files; ours must extract them byte for byte, under
// their names.
TEST(GcabInterop, OurReaderExtractsWhatGcabMakes) {
    if (!zvtest::HaveProgram("gcab")) GTEST_SKIP() << "gcab is not installed";
    const std::map<std::string, std::vector<std::uint8_t>> files = {
        {"small.txt", TextBytes(100, 1)},
        {"empty.txt", {}},
        {"noise.bin", zvtest::RandomBytes(100000, 2)},
        {"docs/long.txt", TextBytes(300000, 3)},
        {"docs/deeper/exact.bin", zvtest::RandomBytes(CAB_MAX_BLOCK_SIZE, 4)},
        // gcab flags names outside ASCII UTF-8 (0x80): Latin, Greek, Japanese and an emoji.
        {"caf\xc3\xa9.txt", TextBytes(10, 5)},
        {"\xce\xb1\xce\xb2\xce\xb3/\xe6\x97\xa5\xe6\x9c\xac.txt", TextBytes(20, 6)},
        {"\xf0\x9f\x98\x80.txt", TextBytes(30, 7)},
    };
    for (const char* flags : {"-c", "-c -z"}) {
        SCOPED_TRACE(flags);
        TempDir dir;
        std::string names;
        for (const auto& [name, data] : files) {
            std::filesystem::create_directories(std::filesystem::path(dir / ("in/" + name)).parent_path());
            zvtest::WriteFile(dir / ("in/" + name), data);
            names += " " + Quote(name);
        }
        const zvtest::RunResult g =
            RunShell("cd " + Quote(dir / "in") + " && gcab " + flags + " " + Quote(dir / "g.cab") + names);
        ASSERT_EQ(g.status, 0) << g.out;
        const zvtest::RunResult x = ZvpackExtract(dir / "g.cab", dir / "out");
        ASSERT_EQ(x.status, 0) << x.out;
        for (const auto& [name, data] : files)
            EXPECT_EQ(zvtest::ReadFile(dir / ("out/" + name)), data) << name;
    }
}

// Names outside ASCII are stored as UTF-8 with the cabinet's UTF-8 flag (0x80), ASCII names without it:
// gcab shows the flag, cabextract lists the names as they were (it reads flagged names as UTF-8 and
// others in a single-byte code page), and zvpack extract gives them back; a name stored without the
// flag comes back as Windows-1252 spells its bytes, as the stub writes it on such a system.
TEST(CabWriterInterop, NonAsciiNamesCarryTheUtf8Flag) {
    if (!zvtest::HaveProgram("cabextract") || !zvtest::HaveProgram("gcab"))
        GTEST_SKIP() << "no cabextract or gcab";
    TempDir dir;
    const struct {
        const char* what;
        std::string name;
        const char* attributes; // as gcab -l prints them
        std::string extracted;  // the name zvpack extract writes; empty: the name itself
    } names[] = {
        {"Latin", "caf\xc3\xa9 cr\xc3\xa8me.txt", "0xA0", ""},
        {"Greek", "\xce\xb1\xce\xb2\xce\xb3.txt", "0xA0", ""},
        {"Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "0xA0", ""},
        {"emoji, outside the 16-bit plane", "\xf0\x9f\x98\x80.txt", "0xA0", ""},
        {"ASCII", "plain.txt", "0x20", ""},
        {"bytes that are not UTF-8, stored as they are", "latin1-\xe9.txt", "0x20", "latin1-\xc3\xa9.txt"},
    };
    std::filesystem::create_directories(dir / "in");
    for (const auto& n : names)
        zvtest::WriteFile(dir / ("in/" + n.name), n.name);
    const auto built =
        RunShell(Quote(ZVPACK_BINARY) + " cab -o " + Quote(dir / "u.cab") + " " + Quote(dir / "in"));
    ASSERT_EQ(built.status, 0) << built.out;
    const std::string gcab = RunShell("gcab -l " + Quote(dir / "u.cab")).out;
    const std::string cabextract = RunShell("cabextract -l " + Quote(dir / "u.cab")).out;
    const auto extracted =
        RunShell(Quote(ZVPACK_BINARY) + " extract " + Quote(dir / "u.cab") + " -d " + Quote(dir / "out"));
    ASSERT_EQ(extracted.status, 0) << extracted.out;
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        const auto line = gcab.find(n.name + " ");
        ASSERT_NE(line, std::string::npos) << gcab;
        const std::string row = gcab.substr(line, gcab.find('\n', line) - line);
        EXPECT_EQ(row.substr(row.rfind(' ') + 1), n.attributes) << row;
        if (n.attributes == std::string("0xA0"))
            EXPECT_NE(cabextract.find("| " + n.name + "\n"), std::string::npos) << cabextract;
        EXPECT_EQ(zvtest::ReadFile(dir / ("out/" + (n.extracted.empty() ? n.name : n.extracted))),
                  std::vector<std::uint8_t>(n.name.begin(), n.name.end()));
    }
}

} // namespace
