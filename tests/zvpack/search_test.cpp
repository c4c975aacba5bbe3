// Guards how `zvpack list` and `zvpack extract` find cabinets in a file that does not start with one:
// each cabinet is found at its offset (behind junk, behind a false header, across the search's read
// chunks), read as if the file began there, and passed over whole so that a cabinet stored inside
// another is not taken twice; a fault in a found cabinet names its offset; a file that does start with
// a cabinet is read as before, and a package made by `zvpack build` lists and extracts its pieces.
#include <gtest/gtest.h>

#include <cinttypes>
#include <functional>

#include "cab_writer.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

namespace fs = std::filesystem;
using namespace zvpack;
using Bytes = std::vector<std::uint8_t>;
using zvtest::File;
using zvtest::Folder;
using zvtest::Mszip;
using zvtest::Quote;
using zvtest::Stored;
using zvtest::TempDir;
using zvtest::TextBytes;

zvtest::RunResult Zvpack(const std::string& args) {
    return zvtest::RunShell(Quote(ZVPACK_BINARY) + " " + args);
}

Bytes OneFile(const std::string& name, std::size_t size, CabCompression method = Stored) {
    return MakeCabinet({Folder(method, {File(name, TextBytes(size, static_cast<std::uint32_t>(size)))})});
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Junk(std::size_t n) {
    return Bytes(n, 0x5A);
}

// The listing's lines for one cabinet found at `offset`, holding one file as OneFile() makes it.
std::string Found(std::size_t offset, const Bytes& cabinet, const std::string& name, std::size_t size) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "cabinet at offset %zu (%zu bytes):\n%10zu  2024-01-01 12:00:00  ---a-  %s\n", offset,
                  cabinet.size(), size, name.c_str());
    return line;
}

struct ListCase {
    const char* what;
    Bytes file;
    std::string listing; // all of stdout
};

std::vector<ListCase> ListCases() {
    const Bytes a = OneFile("a.txt", 10);
    const Bytes b = OneFile("b.txt", 2000, Mszip);
    // A header with the signature but another version, in front of the real cabinet.
    Bytes falseHeader(a.begin(), a.begin() + CAB_HEADER_SIZE);
    falseHeader[CAB_HEADER_VERSION] = 0;
    // A cabinet whose one (stored) member is itself a cabinet.
    const Bytes inner = OneFile("inner.txt", 20);
    const Bytes outer = MakeCabinet({Folder(Stored, {File("inner.cab", inner)})});
    // The search reads the file in chunks of 1 MiB from its second byte on.
    constexpr std::size_t kChunkEnd = (1 << 20) + 1;
    return {
        {"junk, then two cabinets with junk between", Join({Junk(6), a, Junk(3), b}),
         Found(6, a, "a.txt", 10) + Found(6 + a.size() + 3, b, "b.txt", 2000) +
             "2 files, 2010 bytes in 2 cabinets\n"},
        {"false header in front", Join({falseHeader, a}),
         Found(36, a, "a.txt", 10) + "1 file, 10 bytes in 1 cabinet\n"},
        {"cabinet inside a cabinet, then the inner one again", Join({Junk(1), outer, inner}),
         Found(1, outer, "inner.cab", inner.size()) + Found(1 + outer.size(), inner, "inner.txt", 20) +
             "2 files, " + std::to_string(inner.size() + 20) + " bytes in 2 cabinets\n"},
        {"header across the end of a read chunk", Join({Junk(kChunkEnd - 20), a}),
         Found(kChunkEnd - 20, a, "a.txt", 10) + "1 file, 10 bytes in 1 cabinet\n"},
        {"header at the start of a read chunk", Join({Junk(kChunkEnd), a}),
         Found(kChunkEnd, a, "a.txt", 10) + "1 file, 10 bytes in 1 cabinet\n"},
        // A good cabinet at the start is read alone, as it always was; what follows it is not searched.
        {"cabinet at the start, another behind it", Join({a, Junk(5), b}),
         "        10  2024-01-01 12:00:00  ---a-  a.txt\n1 file, 10 bytes\n"},
    };
}

TEST(ZvpackSearch, ListFindsEachCabinetOnce) {
    for (const ListCase& c : ListCases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        zvtest::WriteFile(dir / "f.bin", c.file);
        const zvtest::RunResult r = Zvpack("list " + Quote(dir / "f.bin"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.listing);
    }
}

TEST(ZvpackSearch, ExtractWritesTheMembersOfEveryCabinetFound) {
    TempDir dir;
    const Bytes spanned = zvtest::RandomBytes(6000, 3);
    CabWriterOptions o;
    o.splitPoints = {3000};
    CabinetSet set;
    std::string error;
    ASSERT_TRUE(WriteCabinetSet({Folder(Stored, {File("span.bin", spanned)})}, o, set, error)) << error;
    // The first part of a set behind junk: its file runs on into the next cabinet, a plain file beside it.
    zvtest::WriteFile(dir / "f.bin", Join({Junk(9), OneFile("dir\\a.txt", 300, Mszip), set.cabinets[0]}));
    zvtest::WriteFile(dir / "disk2.cab", set.cabinets[1]);
    const zvtest::RunResult r = Zvpack("extract " + Quote(dir / "f.bin") + " -d " + Quote(dir / "out"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "2 files, 6300 bytes extracted into " + (dir / "out") + " from 2 cabinets\n");
    EXPECT_EQ(zvtest::ReadFile(dir / "out/dir/a.txt"), TextBytes(300, 300));
    EXPECT_EQ(zvtest::ReadFile(dir / "out/span.bin"), spanned);
}

TEST(ZvpackSearch, FaultsNameTheFileAndTheCabinetsOffset) {
    const Bytes a = OneFile("a.txt", 10);
    Bytes badVersion = a;
    badVersion[CAB_HEADER_VERSION] = 4;
    Bytes cut = OneFile("b.txt", 5000);
    cut.resize(cut.size() - 100);
    struct Case {
        const char* what;
        Bytes file;
        const char* command;
        std::string message; // after "zvpack: <file>: "
    } cases[] = {
        // Nothing found: the fault at the start is the one told.
        {"only junk", Junk(100), "list", "Input file is not a cabinet."},
        {"bad version, nothing behind it", badVersion, "list", "Bad cabinet version."},
        // A found cabinet that is cut short fails in the reader, after the good one before it.
        {"found cabinet cut short", Join({Junk(2), a, cut}), "extract",
         "cabinet at offset " + std::to_string(2 + a.size()) + ": Corrupt cabinet file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        zvtest::WriteFile(dir / "f.bin", c.file);
        const zvtest::RunResult r =
            Zvpack(std::string(c.command) + " " + Quote(dir / "f.bin") +
                   (std::string(c.command) == "extract" ? " -d " + Quote(dir / "out") : ""));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "zvpack: " + (dir / "f.bin") + ": " + c.message + "\n");
        EXPECT_FALSE(fs::exists(dir / "out/b.txt")) << "a half-written file stays behind";
    }
}

TEST(ZvpackSearch, PackageListsAndExtractsItsPieces) {
    const std::string stub = ZV_STUB_PATH;
    if (stub.empty() || !fs::exists(stub)) GTEST_SKIP() << "no stub built (ZV_STUB)";
    TempDir dir;
    fs::create_directories(dir / "in/sub");
    zvtest::WriteFile(dir / "in/top.txt", TextBytes(1000, 1));
    zvtest::WriteFile(dir / "in/sub/data.bin", zvtest::RandomBytes(70000, 2));
    zvtest::WriteFile(dir / "ready.cab", OneFile("ready.txt", 50));
    // With keep-folders the pieces' folder parts are kept (the flat default is covered by the package tests).
    zvtest::RunResult r =
        Zvpack("build --keep-folders --stub " + Quote(stub) + " -o " + Quote(dir / "p.exe") + " " +
               Quote(dir / "in") + " --piece " + Quote(dir / "ready.cab"));
    ASSERT_EQ(r.status, 0) << r.out;

    r = Zvpack("list " + Quote(dir / "p.exe"));
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line :
         {"  sub\\data.bin\n", "  top.txt\n", "  ready.txt\n", "3 files, 71050 bytes in 2 pieces\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;

    r = Zvpack("extract " + Quote(dir / "p.exe") + " -d " + Quote(dir / "out"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(zvtest::ReadFile(dir / "out/sub/data.bin"), zvtest::RandomBytes(70000, 2));
    EXPECT_EQ(zvtest::ReadFile(dir / "out/top.txt"), TextBytes(1000, 1));
    EXPECT_EQ(zvtest::ReadFile(dir / "out/ready.txt"), TextBytes(50, 50));
}

} // namespace
