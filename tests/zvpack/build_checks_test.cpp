// Guards what `zvpack build` refuses before it writes anything (exit code, message, and no file left
// behind): ready-made pieces that are no stand-alone cabinet, two files that land on one name when
// sub-folders are flattened, paths too long under the destination, --show and folder variables out of
// range, passwords that are not printable ASCII; and what it only warns about while building (exit 0):
// the output inside an input folder, no destination and no command, a command that names no packed
// file, symbolic links and empty folders. Then --max-piece: pieces within the limit, no file across
// two, a larger file alone with a warning, and every file back through `zvpack extract`.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "cab_writer.h"
#include "package_reader.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zvtest::Quote;
using zvtest::TempDir;
using zvtest::TextBytes;

// Runs the packer binary through the shell, its path quoted; the callers quote their own paths.
zvtest::RunResult Zvpack(const std::string& args) {
    return zvtest::RunShell(Quote(ZVPACK_BINARY) + " " + args);
}

// Replaces each occurrence. The search resumes after the inserted text, so a replacement that
// contains `from` is not replaced again. With "/tmp/1", "{dir}/p.exe" becomes "/tmp/1/p.exe".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Every path below the folder, with each file's size, to see that nothing was written.
std::set<std::string> Snapshot(const fs::path& root) {
    // Folders and links are listed by path alone, while regular files get " size" appended, so a
    // file that appears or changes size alters the set.
    std::set<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(root))
        seen.insert(e.path().string() + (e.is_regular_file() ? " " + std::to_string(e.file_size()) : ""));
    return seen;
}

// The two cabinets of a set that splits one file between them.
zvpack::CabinetSet SplitSet() {
    // A split point at byte 20000 of the 40000-byte stored file, so the file starts in the first
    // cabinet and ends in the second.
    zvpack::CabWriterOptions options;
    options.splitPoints = {20000};
    zvpack::CabinetSet set;
    std::string error;
    EXPECT_TRUE(zvpack::WriteCabinetSet(
        {zvtest::Folder(zvtest::Stored, {zvtest::File("long.bin", zvtest::RandomBytes(40000, 7))})}, options,
        set, error))
        << error;
    return set;
}

struct CheckCase {
    const char* what;
    // Runs on the case folder after the standard inputs are written; null when a case needs
    // nothing more.
    std::function<void(const fs::path&)> setup;
    std::string args; // {dir} stands for the case's folder
    // The exit code expected: 1 for refused inputs, 2 for refused options, 0 for builds.
    int exit;
    std::string message; // a whole line of the output, {dir} as above; empty: no output at all
    std::string listing = "2 files, 700 bytes"; // the package's listing ends so (cases that build)
};

class BuildChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        if (stub.empty() || !fs::exists(stub)) GTEST_SKIP() << "no stub built (ZV_STUB)";
    }
    // A folder of its own for each case, with in/top.txt and in/sub/data.txt (700 bytes).
    fs::path CaseFolder(const CheckCase& c) {
        // Numbered from 1 within each test, so no case sees the files or outputs of another.
        const fs::path d = tmp.path() / std::to_string(++cases);
        fs::create_directories(d / "in/sub");
        zvtest::WriteFile(d / "in/top.txt", TextBytes(300, 1));
        zvtest::WriteFile(d / "in/sub/data.txt", TextBytes(400, 2));
        if (c.setup) c.setup(d);
        return d;
    }
    zvtest::RunResult Build(const fs::path& d, const std::string& options) {
        // Every {dir} in the options becomes the case folder; the stub always comes first.
        return Zvpack("build --stub " + Quote(stub) + " " + Replace(options, "{dir}", d.string()));
    }
    std::string stub = ZV_STUB_PATH;
    TempDir tmp;
    int cases = 0;
};

TEST_F(BuildChecks, RefusalsWriteNothing) {
    // Path lengths: "C:\" and 52 letters make 55 characters, and "\" with this 204-character name
    // brings it to 260, one past the limit. With --keep-folders, "%1%" counts as empty: "\" and 50
    // letters (51), "\sub\" (5) and the name (204) also make 260.
    const std::string longName = std::string(200, 'n') + ".txt";
    // TOP.TXT and top.txt clash, so names that differ only in case count as one. Pieces, clashes
    // and long paths fail with exit 1; --show, the folder variable and the passwords fail on the
    // options with exit 2.
    const std::vector<CheckCase> cases = {
        {"a piece that is no cabinet",
         [](const fs::path& d) { zvtest::WriteFile(d / "noise.cab", zvtest::RandomBytes(300, 5)); },
         "-o {dir}/p.exe --destination 'C:\\App' --piece {dir}/noise.cab", 1,
         "zvpack: {dir}/noise.cab: --piece: not a cabinet: it does not start with a cabinet header (MSCF)"},
        {"a piece cut shorter than a cabinet header",
         [](const fs::path& d) { zvtest::WriteFile(d / "short.cab", "MSCF"); },
         "-o {dir}/p.exe --destination 'C:\\App' --piece {dir}/short.cab", 1,
         "zvpack: {dir}/short.cab: --piece: not a cabinet: it does not start with a cabinet header (MSCF)"},
        {"the first cabinet of a set",
         [](const fs::path& d) { zvtest::WriteFile(d / "one.cab", SplitSet().cabinets[0]); },
         "-o {dir}/p.exe --destination 'C:\\App' --piece {dir}/one.cab", 1,
         "zvpack: {dir}/one.cab: --piece: cabinet 1 of a multi-cabinet set, before a next cabinet; a piece "
         "must be a stand-alone cabinet (repack the set as one cabinet)"},
        {"the second cabinet of a set",
         [](const fs::path& d) { zvtest::WriteFile(d / "two.cab", SplitSet().cabinets[1]); },
         "-o {dir}/p.exe --destination 'C:\\App' --piece {dir}/two.cab", 1,
         "zvpack: {dir}/two.cab: --piece: cabinet 2 of a multi-cabinet set, after a previous cabinet; a "
         "piece "
         "must be a stand-alone cabinet (repack the set as one cabinet)"},
        {"a file continued into another cabinet, the set's flags cleared",
         [](const fs::path& d) {
             // The first cabinet of the split set, whose file runs on into the second.
             Bytes cab = SplitSet().cabinets[0];
             // Zeroing the header's flags byte removes the marks of a set, yet the file entry
             // still says the file continues, and the refusal names it.
             cab[CAB_HEADER_FLAGS] = 0;
             zvtest::WriteFile(d / "cut.cab", cab);
         },
         "-o {dir}/p.exe --destination 'C:\\App' --piece {dir}/cut.cab", 1,
         "zvpack: {dir}/cut.cab: --piece: file \"long.bin\" is continued into the next cabinet; a piece must "
         "hold whole files"},
        {"a cabinet that does not decode",
         [](const fs::path& d) {
             zvpack::CabinetSet set;
             std::string e;
             zvpack::WriteCabinetSet(
                 {zvtest::Folder(zvtest::Mszip, {zvtest::File("a.txt", TextBytes(5000, 3))})}, {}, set, e);
             // Flips one bit 12 bytes into the payload of the first data block, past its header,
             // so the compressed data no longer decodes; the message carries the decoder's own
             // text.
             set.cabinets[0][set.layouts[0].dataBlocks[0] + CAB_DATA_HEADER_SIZE + 12] ^= 0x10;
             zvtest::WriteFile(d / "bad.cab", set.cabinets[0]);
         },
         "-o {dir}/p.exe --destination 'C:\\App' --piece {dir}/bad.cab", 1,
         "zvpack: {dir}/bad.cab: --piece: the cabinet does not decode: Corrupt cabinet file!"},
        {"two files on one name when folders are flattened",
         [](const fs::path& d) { zvtest::WriteFile(d / "in/sub/TOP.TXT", "other"); },
         "-o {dir}/p.exe --destination 'C:\\App' {dir}/in", 1,
         "zvpack: {dir}/in/sub/TOP.TXT and {dir}/in/top.txt: both land as \"top.txt\" when sub-folders are "
         "flattened; give --keep-folders to keep their folders"},
        {"two inputs stored under one name",
         [](const fs::path& d) {
             // Another top.txt in a separate folder: given as two inputs, both would be stored as
             // one name even without sub-folders.
             fs::create_directories(d / "other");
             zvtest::WriteFile(d / "other/top.txt", "other");
         },
         "-o {dir}/p.exe --destination 'C:\\App' {dir}/in/top.txt {dir}/other/top.txt", 1,
         "zvpack: {dir}/in/top.txt and {dir}/other/top.txt: both would be stored as \"top.txt\""},
        {"a path of 260 characters under the destination",
         [&](const fs::path& d) { zvtest::WriteFile(d / "in" / longName, "x"); },
         "-o {dir}/p.exe --destination 'C:\\" + std::string(52, 'd') + "' {dir}/in", 1,
         "zvpack: " + longName + ": its path under the destination \"C:\\" + std::string(52, 'd') +
             "\" has at least 260 characters; Windows creates paths of 259 at most"},
        {"a kept folder that makes the path too long, the folder variable counted as empty",
         [&](const fs::path& d) { zvtest::WriteFile(d / "in/sub" / longName, "x"); },
         "-o {dir}/p.exe --keep-folders --destination '%1%\\" + std::string(50, 'd') + "' {dir}/in", 1,
         "zvpack: sub\\" + longName + ": its path under the destination \"%1%\\" + std::string(50, 'd') +
             "\" has at least 260 characters; Windows creates paths of 259 at most"},
        {"--show outside 0..3", nullptr, "-o {dir}/p.exe --show 4 {dir}/in", 2,
         "zvpack: build: --show takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)"},
        {"an unknown folder variable", nullptr, "-o {dir}/p.exe --destination '%9%\\App' {dir}/in", 2,
         "zvpack: build: --destination: unknown folder variable \"%9%\" at character 1: %1% to %6% name the "
         "folders"},
        {"a password with a control character", nullptr,
         "-o {dir}/p.exe --password \"$(printf 'pw\\t1')\" {dir}/in", 2,
         "zvpack: build: --password: a password may hold printable ASCII characters only (the package "
         "matches it byte by byte in the system's code page)"},
        {"a password file with a non-ASCII letter",
         [](const fs::path& d) { zvtest::WriteFile(d / "pw.txt", "caf\xc3\xa9\n"); },
         "-o {dir}/p.exe --password-file {dir}/pw.txt {dir}/in", 2,
         "zvpack: build: --password-file: a password may hold printable ASCII characters only (the package "
         "matches it byte by byte in the system's code page)"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = CaseFolder(c);
        const auto before = Snapshot(d);
        // Each case builds once, and a refusal must leave the folder's snapshot unchanged: no
        // package and no partial file.
        const auto r = Build(d, c.args);
        EXPECT_EQ(r.status, c.exit) << r.out;
        // The expected line must appear whole, newline included, anywhere in the output.
        EXPECT_NE(r.out.find(Replace(c.message, "{dir}", d.string()) + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(Snapshot(d), before) << "something was written";
    }
}

// The output without the summary line every build ends with (`OUT: N files, ..., package SIZE, TIME`).
std::string WithoutSummary(std::string out) {
    // Finds the summary by ", package " and cuts that whole line with its newline: "w\nOUT: 2
    // files, 700 bytes, package 9 KB, 1s\n" becomes "w\n". Output without it comes back unchanged.
    const std::size_t at = out.find(", package ");
    if (at == std::string::npos) return out;
    const std::size_t start = out.rfind('\n', at);
    // With no newline before it, the summary is the first line.
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::size_t end = out.find('\n', at);
    // With no newline after it, everything from the summary's start to the end is erased.
    out.erase(from, end == std::string::npos ? std::string::npos : end + 1 - from);
    return out;
}

TEST_F(BuildChecks, WarningsStillBuild) {
    const std::string longName = std::string(200, 'n') + ".txt";
    // With 51 letters the same name gives 3 + 51 + 1 + 204 = 259 characters, the longest allowed.
    // The extra one-byte file makes the listing 3 files, 701 bytes.
    const std::vector<CheckCase> cases = {
        {"a path of 259 characters under the destination: no warning",
         [&](const fs::path& d) { zvtest::WriteFile(d / "in" / longName, "x"); },
         "-o {dir}/p.exe --destination 'C:\\" + std::string(51, 'd') + "' --command top.txt {dir}/in", 0, "",
         "3 files, 701 bytes"},
        {"a long path under the destination, the files landing in the staging folder: no warning",
         [&](const fs::path& d) { zvtest::WriteFile(d / "in" / longName, "x"); },
         "-o {dir}/p.exe --destination 'C:\\" + std::string(60, 'd') +
             "' --use-temp --command top.txt {dir}/in",
         0, "", "3 files, 701 bytes"},
        {"destination and a command that is packed: no warning", nullptr,
         "-o {dir}/p.exe --destination 'C:\\App' --command TOP.TXT {dir}/in", 0, ""},
        {"the command in a kept folder: no warning", nullptr,
         "-o {dir}/p.exe --keep-folders --destination 'C:\\App' --command '\"sub\\data.txt\" /q' {dir}/in", 0,
         ""},
        {"the destination asked for: no warning", nullptr, "-o {dir}/p.exe --ask-destination {dir}/in", 0,
         ""},
        {"no destination and no command", nullptr, "-o {dir}/p.exe {dir}/in", 0,
         "zvpack: warning: build: no --destination and no --command: the package extracts into a temporary "
         "folder and deletes it again"},
        {"a command that names no packed file", nullptr,
         "-o {dir}/p.exe --destination 'C:\\App' --command setup.exe --args /q {dir}/in", 0,
         "zvpack: warning: build: --command \"setup.exe\" names no packed file; it must exist on the user's "
         "machine"},
        {"a command naming a file by its folder when folders are flattened", nullptr,
         "-o {dir}/p.exe --destination 'C:\\App' --command 'sub\\data.txt' {dir}/in", 0,
         "zvpack: warning: build: --command \"sub\\data.txt\" names no packed file; it must exist on the "
         "user's machine"},
        {"the output inside an input folder, an old one there",
         [](const fs::path& d) { zvtest::WriteFile(d / "in/p.exe", "an older package"); },
         "-o {dir}/in/p.exe --destination 'C:\\App' {dir}/in", 0,
         "zvpack: warning: {dir}/in/p.exe: left out: it is the output file being written"},
        {"a symbolic link",
         [](const fs::path& d) { fs::create_symlink(d / "in/top.txt", d / "in/link.txt"); },
         "-o {dir}/p.exe --destination 'C:\\App' {dir}/in", 0,
         "zvpack: warning: {dir}/in/link.txt: symbolic link skipped (a cabinet stores no links)"},
        {"empty folders, named once at the outermost",
         [](const fs::path& d) { fs::create_directories(d / "in/void/deeper"); },
         "-o {dir}/p.exe --destination 'C:\\App' {dir}/in", 0,
         "zvpack: warning: {dir}/in/void: empty folder dropped (a cabinet stores files only)"},
    };
    // In the rows, TOP.TXT counts as the packed top.txt. When folders are flattened,
    // "sub\data.txt" names nothing, because data.txt lands at the top. The old p.exe inside in/
    // and the link are left out, so those listings stay at 2 files. The nested empty folders give
    // one warning, for the outermost.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = CaseFolder(c);
        const auto r = Build(d, c.args);
        EXPECT_EQ(r.status, c.exit) << r.out;
        // Once the summary line is removed, the output must be exactly the warning line or
        // nothing.
        EXPECT_EQ(WithoutSummary(r.out),
                  c.message.empty() ? "" : Replace(c.message, "{dir}", d.string()) + "\n");
        // Only the case whose output goes into in/ has no p.exe at the case folder's top.
        const fs::path out = fs::exists(d / "p.exe") ? d / "p.exe" : d / "in/p.exe";
        const auto listed = Zvpack("list " + Quote(out));
        EXPECT_EQ(listed.status, 0) << listed.out;
        EXPECT_NE(listed.out.find(c.listing), std::string::npos) << listed.out;
    }
}

TEST_F(BuildChecks, MaxPieceSplitsBetweenFiles) {
    // The limit 32K stands for, as the packer's warning shows it: 32768.
    constexpr std::uint32_t kLimit = 32 * 1024;
    fs::path in = tmp.path() / "in";
    fs::create_directories(in / "sub");
    std::vector<std::pair<std::string, Bytes>> files;
    // Twelve random files of 9000 to 14500 bytes, six text files of 30000, one random file of
    // 100000 larger than the limit, and an empty file that must still come back.
    for (int i = 0; i < 12; ++i)
        files.emplace_back("r" + std::to_string(i) + ".bin", zvtest::RandomBytes(9000 + 500 * i, 20 + i));
    for (int i = 0; i < 6; ++i)
        files.emplace_back("sub/t" + std::to_string(i) + ".txt", TextBytes(30000, 40 + i));
    files.emplace_back("big.bin", zvtest::RandomBytes(100000, 60));
    files.emplace_back("empty.txt", Bytes{});
    for (const auto& [name, data] : files)
        zvtest::WriteFile(in / name, data);

    // The same inputs for each method and its parameter, each with its own package and output
    // folder.
    for (const char* method : {"none", "mszip", "lzx:16", "quantum:15"}) {
        SCOPED_TRACE(method);
        const fs::path pkg = tmp.path() / (std::string("p-") + method + ".exe");
        const fs::path out = tmp.path() / (std::string("out-") + method);
        const auto r =
            Build(tmp.path(), "-o " + Quote(pkg) + " --keep-folders --destination 'C:\\App' --compress " +
                                  method + " --max-piece 32K " + Quote(in));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("zvpack: warning: big.bin: takes a piece of its own: "), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("more than --max-piece 32768\n"), std::string::npos) << r.out;

        const Bytes file = zvtest::ReadFile(pkg);
        zvpack::Package p;
        std::string problem;
        ASSERT_EQ(zvpack::ReadPackage(file.data(), file.size(), p, problem), zvpack::PackageKind::kPackage)
            << problem;
        // More than 3 pieces shows that the payload was split.
        EXPECT_GT(p.pieces.size(), 3u);
        unsigned oversized = 0;
        // Counts the pieces over the limit; only one, big.bin's, may pass it.
        for (const zvpack::PackagePiece& piece : p.pieces)
            if (piece.size > kLimit) ++oversized;
        EXPECT_EQ(oversized, 1u) << "only big.bin's piece passes the limit";

        const auto verified = Zvpack("verify " + Quote(pkg));
        EXPECT_EQ(verified.status, 0) << verified.out; // no file is split across pieces
        const auto extracted = Zvpack("extract " + Quote(pkg) + " -d " + Quote(out));
        ASSERT_EQ(extracted.status, 0) << extracted.out;
        // Every file, the sub/ files and empty.txt included, must come back byte for byte.
        for (const auto& [name, data] : files)
            EXPECT_EQ(zvtest::ReadFile(out / name), data) << name;
    }
}

// Two 5000-byte files fall far below a 1M limit: one piece and no warning, so the output is the
// summary alone.
TEST_F(BuildChecks, MaxPieceAboveThePayloadMakesOnePiece) {
    const fs::path d = tmp.path();
    fs::create_directories(d / "in");
    zvtest::WriteFile(d / "in/a.txt", TextBytes(5000, 1));
    zvtest::WriteFile(d / "in/b.txt", TextBytes(5000, 2));
    const auto r = Build(d, "-o {dir}/p.exe --destination 'C:\\App' --max-piece 1M {dir}/in");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(WithoutSummary(r.out), "");
    const Bytes file = zvtest::ReadFile(d / "p.exe");
    zvpack::Package p;
    std::string problem;
    ASSERT_EQ(zvpack::ReadPackage(file.data(), file.size(), p, problem), zvpack::PackageKind::kPackage);
    EXPECT_EQ(p.pieces.size(), 1u);
}

} // namespace
