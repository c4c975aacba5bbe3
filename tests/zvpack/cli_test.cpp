// Guards zvpack as a packager uses it: a project file builds the package it describes from any folder
// and its faults stop the build with `file:line: message` and nothing written; -v names each file, the
// summary line follows, -q prints nothing; a failed or interrupted build leaves the previous output
// as it was and no temporary file; SOURCE_DATE_EPOCH clamps the stored times (and identical inputs
// give identical outputs without it); info prints a package without decoding it; every command's
// --help agrees with the top-level usage; and an installed zvpack finds its stub from another folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using zvtest::Quote;
using zvtest::TempDir;

const std::string kZvpack = ZVPACK_BINARY;

zvtest::RunResult Zvpack(const std::string& args) {
    return zvtest::RunShell(Quote(kZvpack) + " " + args);
}

bool HaveStub() {
    return fs::exists(ZV_STUB_PATH);
}

// Files whose names mark a temporary output left behind.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".zvtmp") != std::string::npos) found.push_back(e.path());
    return found;
}

void SetTime(const std::string& path, std::time_t t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ZvpackCli : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "proj/app/bin");
        fs::create_directories(dir / "proj/app/docs/sub");
        fs::create_directories(dir / "proj/out");
        zvtest::WriteFile(dir / "proj/app/bin/a.exe", zvtest::RandomBytes(3000, 1));
        zvtest::WriteFile(dir / "proj/app/bin/b.exe", zvtest::TextBytes(5000, 2));
        zvtest::WriteFile(dir / "proj/app/bin/c.bak", "left out\n");
        zvtest::WriteFile(dir / "proj/app/docs/readme.txt", "read me\n");
        zvtest::WriteFile(dir / "proj/app/docs/old.bak", "left out\n");
        zvtest::WriteFile(dir / "proj/app/docs/sub/x.txt", "left out with its folder\n");
        zvtest::WriteFile(dir / "proj/licence.txt", "licence\n");
    }
    std::string Stub() const { return " --stub " + Quote(ZV_STUB_PATH); }
    TempDir dir;
};

TEST_F(ZvpackCli, ProjectFileBuildsWhatItDescribes) {
    if (!HaveStub()) GTEST_SKIP() << "no stub built (ZV_STUB)";
    zvtest::WriteFile(dir / "proj/app.ini", "[package]\n"
                                            "output = out/app.exe\n"
                                            "title = App\n"
                                            "keep-folders = yes\n"
                                            "licence = licence.txt\n"
                                            "compress = lzx:16\n"
                                            "[files]\n"
                                            "add = app/bin/*.exe -> program\n"
                                            "add = app/docs -> docs/en\n"
                                            "exclude = *.bak\n"
                                            "exclude = sub\n");
    // From another folder: the paths are the file's.
    auto r = zvtest::RunShell("cd / && " + Quote(kZvpack) + " build " + Quote(dir / "proj/app.ini") + Stub());
    ASSERT_EQ(r.status, 0) << r.out;
    r = Zvpack("list " + Quote(dir / "proj/out/app.exe"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> names;
    for (const std::regex line(R"(  [-r][-h][-s][-a][-x]  (\S+)\n)");
         const auto& m : std::vector<std::smatch>(std::sregex_iterator(r.out.begin(), r.out.end(), line), {}))
        names.push_back(m[1]);
    EXPECT_EQ(names, (std::vector<std::string>{"program\\a.exe", "program\\b.exe", "docs\\en\\readme.txt"}));
    r = Zvpack("info " + Quote(dir / "proj/out/app.exe"));
    EXPECT_NE(r.out.find("\"App\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"licence\\n\""), std::string::npos) << r.out;

    // The command line overrides the file: another output and title, one more input.
    zvtest::WriteFile(dir / "extra.txt", "extra\n");
    r = Zvpack("build " + Quote(dir / "proj/app.ini") + Stub() + " -o " + Quote(dir / "other.exe") +
               " --title Other " + Quote(dir / "extra.txt"));
    ASSERT_EQ(r.status, 0) << r.out;
    r = Zvpack("info " + Quote(dir / "other.exe"));
    EXPECT_NE(r.out.find("\"Other\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"App\""), std::string::npos) << r.out;
    EXPECT_NE(Zvpack("list " + Quote(dir / "other.exe")).out.find("extra.txt\n"), std::string::npos);
}

TEST_F(ZvpackCli, ProjectFaultsStopTheBuildWithNothingWritten) {
    const std::string ini = dir / "proj/p.ini";
    struct Case {
        std::string text; // empty: no project file at all
        int status;
        std::string message;
    } cases[] = {
        {"", 2, "zvpack: " + ini + ": cannot open: No such file or directory\n"},
        {"[package]\noutput = out/p.exe\n\ncompres = lzx\n", 2,
         "zvpack: " + ini + ":4: unknown key compres in [package]\n"},
        {"[package]\noutput = out/p.exe\nshow = many\n[files]\nadd = app\n", 2,
         "zvpack: " + ini +
             ":3: show takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)\n"},
        {"[package]\noutput = out/p.exe\n[files]\nadd = app/*.none\n", 1,
         "zvpack: " + dir / "proj/app/*.none" + ": matches no file\n"},
        {"[package]\noutput = out/p.exe\n[files]\nadd = missing.txt\n", 1,
         "zvpack: " + dir / "proj/missing.txt" + ": cannot read: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        fs::remove(ini);
        if (!c.text.empty()) zvtest::WriteFile(ini, c.text);
        const auto r = Zvpack("build " + Quote(ini) + Stub());
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.out, c.message) << c.text;
        EXPECT_FALSE(fs::exists(dir / "proj/out/p.exe")) << c.text;
        EXPECT_EQ(Leftovers(dir / "proj/out"), std::vector<std::string>{}) << c.text;
    }
}

TEST_F(ZvpackCli, VerbosityAndSummary) {
    const std::string cab = Quote(dir / "a.cab"), in = Quote(dir / "proj/app/docs");
    const std::string out = Quote(dir / "x");
    struct Case {
        std::string args;
        std::string pattern; // the whole output, stderr not a terminal (no progress line)
    } cases[] = {
        {"cab -o " + cab + " " + in,
         dir / "a.cab" + R"(: 3 files, 42 bytes in, \d+ bytes out \(\d+\.\d%\), \d+\.\d s\n)"},
        {"cab -v --compress none --exclude '*.bak' -o " + cab + " " + in,
         R"(added readme.txt \(8 bytes\)\nadded sub\\x.txt \(25 bytes\)\n)" + dir / "a.cab" +
             R"(: 2 files, 33 bytes in, \d+ bytes out \(\d+\.\d%\), \d+\.\d s\n)"},
        {"cab -q -o " + cab + " " + in, ""},
        {"extract -q " + cab + " -d " + out, ""},
        {"extract -v " + cab + " -d " + out,
         "wrote " + dir / "x/old.bak" + R"( \(9 bytes\)\nwrote )" + dir / "x/readme.txt" +
             R"( \(8 bytes\)\nwrote )" + dir / "x/sub/x.txt" +
             R"( \(25 bytes\)\n3 files, 42 bytes extracted into )" + dir / "x" + "\n"},
    };
    for (const Case& c : cases) {
        const auto r = Zvpack(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
        // The temporary folder's name holds no character a pattern would take for its own.
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.pattern))) << c.args << "\n" << r.out;
    }
}

// On a terminal (a pty through `script`) the progress line redraws in place on stderr and is cleared
// before the summary; -q draws nothing.
TEST_F(ZvpackCli, ProgressLineOnATerminal) {
    if (!zvtest::HaveProgram("script")) GTEST_SKIP() << "no script(1)";
    zvtest::WriteFile(dir / "big.bin", zvtest::RandomBytes(2 << 20, 3));
    auto onTerminal = [&](const std::string& flags) {
        const std::string command =
            Quote(kZvpack) + " cab " + flags + " -o " + Quote(dir / "t.cab") + " " + Quote(dir / "big.bin");
        return zvtest::RunShell("script -qec " + Quote(command) + " /dev/null").out;
    };
    const std::string shown = onTerminal("");
    EXPECT_EQ(shown.rfind("\rcab: 0/1 files, ", 0), 0u) << shown;
    EXPECT_NE(shown.find(" of 2.0 MiB, "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\x1b[K\r\x1b[K" + dir / "t.cab" + ": 1 file, 2.0 MiB in, "), std::string::npos)
        << shown;
    EXPECT_EQ(onTerminal("-q"), "");
}

TEST_F(ZvpackCli, FailedOrInterruptedBuildsLeaveThePreviousOutput) {
    if (!HaveStub()) GTEST_SKIP() << "no stub built (ZV_STUB)";
    const std::string output = dir / "proj/out/app.exe";
    const std::string old = "the previous package\n";
    zvtest::WriteFile(output, old);
    // A failed build: an input is missing.
    auto r = Zvpack("build -o " + Quote(output) + Stub() + " " + Quote(dir / "proj/app") + " " +
                    Quote(dir / "none"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(zvtest::ReadFile(output), std::vector<std::uint8_t>(old.begin(), old.end()));
    EXPECT_EQ(Leftovers(dir / "proj/out"), std::vector<std::string>{});

    // A long build (LZX's largest window over a few MiB), stopped at several moments. Job control
    // (set -m) keeps the background job's SIGINT from being ignored.
    fs::create_directories(dir / "big");
    for (int i = 0; i < 4; ++i)
        zvtest::WriteFile(dir / ("big/part" + std::to_string(i)), zvtest::TextBytes(1 << 20, 10 + i));
    struct Case {
        const char* signal;
        const char* delay;
    } cases[] = {{"INT", "0.05"}, {"INT", "0.3"}, {"TERM", "0.6"}, {"INT", "1"}, {"INT", "2"}};
    for (const Case& c : cases) {
        const std::string command = "set -m; " + Quote(kZvpack) + " build -q --compress lzx:21 -o " +
                                    Quote(output) + Stub() + " " + Quote(dir / "big") + " & pid=$!; sleep " +
                                    c.delay + "; kill -" + c.signal + " $pid; wait $pid; echo status=$?";
        r = zvtest::RunShell("bash -c " + Quote(command));
        const auto now = zvtest::ReadFile(output);
        // Either the build was stopped and the old output stands, or it finished first (bash then
        // reports the finished job and a kill that found no process before the status).
        if (now != std::vector<std::uint8_t>(old.begin(), old.end())) {
            EXPECT_TRUE(r.out.ends_with("status=0\n")) << c.signal << " " << c.delay << ": " << r.out;
            EXPECT_EQ(Zvpack("verify -q " + Quote(output)).status, 0);
            zvtest::WriteFile(output, old);
        } else {
            EXPECT_NE(r.out, "status=0\n") << c.signal << " " << c.delay;
        }
        EXPECT_EQ(Leftovers(dir / "proj/out"), std::vector<std::string>{}) << c.signal << " " << c.delay;
    }
}

// A cabinet damaged in the middle of a file's data: the file is not left half-written under its
// name, an earlier copy of it stays as it was, and nothing is left beside it.
TEST_F(ZvpackCli, ExtractNeverLeavesAHalfWrittenFile) {
    zvtest::WriteFile(dir / "big.bin", zvtest::RandomBytes(400000, 4));
    ASSERT_EQ(Zvpack("cab -q -o " + Quote(dir / "b.cab") + " " + Quote(dir / "big.bin")).status, 0);
    auto cab = zvtest::ReadFile(dir / "b.cab");
    cab[300000] ^= 0xFF;
    zvtest::WriteFile(dir / "b.cab", cab);
    fs::create_directories(dir / "out");
    for (const bool earlier : {false, true}) {
        if (earlier) zvtest::WriteFile(dir / "out/big.bin", "earlier\n");
        const auto r = Zvpack("extract " + Quote(dir / "b.cab") + " -d " + Quote(dir / "out"));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.out, "zvpack: " + dir / "b.cab" + ": Corrupt cabinet file!\n");
        if (earlier) {
            const auto kept = zvtest::ReadFile(dir / "out/big.bin");
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier\n");
        } else {
            EXPECT_FALSE(fs::exists(dir / "out/big.bin"));
        }
        EXPECT_EQ(Leftovers(dir / "out"), std::vector<std::string>{});
    }
}

// A complete file takes its name in one step, whatever held the name before: nothing there, an earlier
// copy, or a link, which is replaced rather than written through. Nothing is left beside it.
TEST_F(ZvpackCli, ExtractGivesEachFileItsNameWhenComplete) {
    fs::create_directories(dir / "in");
    zvtest::WriteFile(dir / "in/a.txt", zvtest::TextBytes(70000, 5));
    ASSERT_EQ(Zvpack("cab -q -o " + Quote(dir / "a.cab") + " " + Quote(dir / "in/a.txt")).status, 0);
    zvtest::WriteFile(dir / "outside.txt", "outside\n");
    const struct {
        const char* name;
        std::function<void(const std::string&)> before;
    } cases[] = {
        {"no earlier file", [](const std::string&) {}},
        {"an earlier copy", [](const std::string& f) { zvtest::WriteFile(f, "earlier\n"); }},
        {"a link to a file outside",
         [&](const std::string& f) { fs::create_symlink(dir / "outside.txt", f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir / (std::string("out/") + c.name);
        fs::create_directories(out);
        c.before(out + "/a.txt");
        const auto r = Zvpack("extract -q " + Quote(dir / "a.cab") + " -d " + Quote(out));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(fs::is_symlink(out + "/a.txt"));
        EXPECT_EQ(zvtest::ReadFile(out + "/a.txt"), zvtest::TextBytes(70000, 5));
        EXPECT_EQ(Leftovers(out), std::vector<std::string>{});
    }
    const auto outside = zvtest::ReadFile(dir / "outside.txt");
    EXPECT_EQ(std::string(outside.begin(), outside.end()), "outside\n");
}

TEST_F(ZvpackCli, SourceDateEpochClampsStoredTimes) {
    const std::string in = dir / "proj/app/docs/readme.txt";
    const std::time_t y2030 = 1893456000, y2010 = 1262304000;
    auto cab = [&](const std::string& name, const std::string& environment) {
        const auto r = zvtest::RunShell(environment + " " + Quote(kZvpack) + " cab -q -o " +
                                        Quote(dir / name) + " " + Quote(in));
        EXPECT_EQ(r.status, 0) << r.out;
        return zvtest::ReadFile(dir / name);
    };
    auto storedTime = [&](const std::string& name) {
        const std::string out = Zvpack("list " + Quote(dir / name)).out;
        const std::size_t at = out.find("  20");
        return at == std::string::npos ? out : out.substr(at + 2, 19);
    };
    struct Case {
        const char* name;
        std::time_t fileTime;
        std::string environment;
        const char* stored;
    } cases[] = {
        {"a later time is stored as the epoch", y2030, "SOURCE_DATE_EPOCH=1577836800", "2020-01-01 00:00:00"},
        {"an earlier time stays", y2010, "SOURCE_DATE_EPOCH=1577836800", "2010-01-01 00:00:00"},
        {"without the variable the file's time", y2030, "", "2030-01-01 00:00:00"},
        {"a variable that is no number is left alone", y2030, "SOURCE_DATE_EPOCH=soon",
         "2030-01-01 00:00:00"},
    };
    for (const Case& c : cases) {
        SetTime(in, c.fileTime);
        cab("t.cab", c.environment);
        EXPECT_EQ(storedTime("t.cab"), c.stored) << c.name;
    }
    // Reproducible both ways: the same inputs give the same bytes, and with the variable set even
    // files touched later do.
    SetTime(in, y2030);
    const auto plain = cab("1.cab", "");
    EXPECT_EQ(plain, cab("2.cab", ""));
    const auto clamped = cab("3.cab", "SOURCE_DATE_EPOCH=1577836800");
    SetTime(in, y2030 + 86400);
    EXPECT_EQ(clamped, cab("4.cab", "SOURCE_DATE_EPOCH=1577836800"));
    EXPECT_NE(plain, cab("5.cab", "")); // the time is stored: a touched file changes the cabinet
}

TEST_F(ZvpackCli, InfoPrintsAPackageWithoutDecodingIt) {
    if (!HaveStub()) GTEST_SKIP() << "no stub built (ZV_STUB)";
    const std::string pkg = dir / "p.exe";
    ASSERT_EQ(
        Zvpack("build -q --title T -o " + Quote(pkg) + Stub() + " " + Quote(dir / "proj/app/docs")).status,
        0);
    auto bytes = zvtest::ReadFile(pkg);
    bytes[bytes.size() - 10] ^= 0x55; // inside the last piece: its CRC-32 no longer matches
    zvtest::WriteFile(pkg, bytes);
    auto r = Zvpack("info " + Quote(pkg));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("records:\n  Title"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pieces:\n  piece 1: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nno password\n"), std::string::npos) << r.out;
    EXPECT_EQ(Zvpack("verify " + Quote(pkg)).status, 1);
    r = Zvpack("info --password x " + Quote(pkg));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "zvpack: info: info takes no options but --help");
}

TEST(ZvpackUsage, EveryCommandsHelpAgreesWithTheTopLevelUsage) {
    const auto top = Zvpack("--help");
    ASSERT_EQ(top.status, 0);
    unsigned commands = 0;
    const std::regex commandLine(R"(\n  zvpack ([a-z]+)( [^\n]*)\n)");
    for (std::sregex_iterator it(top.out.begin(), top.out.end(), commandLine), end; it != end; ++it) {
        const std::string name = (*it)[1], line = "zvpack " + name + std::string((*it)[2]);
        const auto own = Zvpack(name + " --help");
        EXPECT_EQ(own.status, 0) << name;
        // The line is the first of the command's usage, or one of its other forms.
        EXPECT_TRUE(own.out.rfind("usage: " + line + "\n", 0) == 0 ||
                    own.out.find("\n       " + line + "\n") != std::string::npos)
            << line << "\n"
            << own.out;
        ++commands;
    }
    EXPECT_GT(commands, 5u) << top.out;
    const auto version = Zvpack("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex(R"(zvpack \d+\.\d+\.\d+\nstub: [^\n]+\n)")))
        << version.out;
}

// make install's layout from this build tree (cmake --install), then the installed zvpack run from
// another folder: it finds the installed stub, and the man page and the completion are in place.
TEST(ZvpackInstall, InstalledZvpackFindsItsStubFromAnotherFolder) {
    if (!HaveStub()) GTEST_SKIP() << "no stub built (ZV_STUB)";
    TempDir prefix, elsewhere;
    auto r =
        zvtest::RunShell("cmake --install " + Quote(ZV_BUILD_TREE) + " --prefix " + Quote(prefix.path()));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string installed = prefix / "bin/zvpack";
    r = zvtest::RunShell("cd " + Quote(elsewhere.path()) + " && " + Quote(installed) + " --version");
    EXPECT_NE(r.out.find("\nstub: " + prefix / "share/zentrovar/zvsfx.exe" + "\n"), std::string::npos)
        << r.out;
    zvtest::WriteFile(elsewhere / "hello.txt", "hello\n");
    r = zvtest::RunShell("cd " + Quote(elsewhere.path()) + " && " + Quote(installed) +
                         " build -q -o hello.exe hello.txt && " + Quote(installed) + " verify -q hello.exe");
    EXPECT_EQ(r.status, 0) << r.out;
    const auto stub = zvtest::ReadFile(prefix / "share/zentrovar/zvsfx.exe");
    const auto package = zvtest::ReadFile(elsewhere / "hello.exe");
    ASSERT_GT(package.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), package.begin()));

    const auto man = zvtest::ReadFile(prefix / "share/man/man1/zvpack.1");
    EXPECT_NE(std::string(man.begin(), man.end()).find(".SH \"ZVPACK BUILD\""), std::string::npos);
    r = zvtest::RunShell("bash -c " +
                         Quote("source " + Quote(prefix / "share/bash-completion/completions/zvpack") +
                               "; COMP_WORDS=(zvpack build --ask); COMP_CWORD=2; _zvpack; "
                               "echo ${COMPREPLY[@]}; COMP_WORDS=(zvpack in); COMP_CWORD=1; _zvpack; "
                               "echo ${COMPREPLY[@]}"));
    EXPECT_EQ(r.out, "--ask-destination\ninfo\n");
}

} // namespace
