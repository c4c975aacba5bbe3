// Guards how a project file is read and how a command line overrides it: each fault of a file names the
// file and the line, paths are made whole from the file's folder, inputs keep their target folders,
// a command line replaces the file's value of an option given once but adds to repeatable ones, and
// the records come out as they would from the same options on a command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_options.h"
#include "header_layout.h"
#include "project_file.h"
#include "test_support.h"

namespace {

using namespace zvpack;

// Reads the text as if it came from /p/app.ini, so relative paths are made whole against /p and
// each fault begins with "/p/app.ini:LINE:". When parsing fails, the options already read from
// earlier lines are dropped, so a caller needs to check only the error string.
std::vector<GivenOption> Parse(const std::string& text, std::string& error) {
    std::vector<GivenOption> given;
    // Cleared first so that a good parse leaves exactly "", which the tests compare against.
    error.clear();
    if (!ParseProjectText(text, "/p/app.ini", given, error)) given.clear();
    return given;
}

// The command line given as one string of space-separated words.
std::vector<GivenOption> CommandLine(const std::string& line) {
    // CommandWords turns the string into argc/argv; ReadBuildArguments returns "" on success, so
    // any complaint fails the test and shows the offending line.
    zvtest::CommandWords words(line);
    BuildArguments args;
    EXPECT_EQ(ReadBuildArguments(words.argc(), words.argv(), args), "") << line;
    // The options come back in the order they were typed, with relative paths left as given and
    // not resolved against /p.
    return args.given;
}

TEST(ProjectFile, FaultsNameTheFileAndTheLine) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"title = T\n", "/p/app.ini:1: title comes before [package] or [files]"},
        {"; note\n[package]\ntitel = T\n", "/p/app.ini:3: unknown key titel in [package]"},
        {"[package]\n\ntitle\n", "/p/app.ini:3: expected KEY = VALUE"},
        {"[package\n", "/p/app.ini:1: expected [SECTION]"},
        {"[package] x\n", "/p/app.ini:1: expected [SECTION]"},
        {"[options]\n", "/p/app.ini:1: unknown section [options]; the sections are [package] and [files]"},
        {"[package]\ntitle =\n", "/p/app.ini:2: title needs a value"},
        {"[package]\ntitle = \"open\n", "/p/app.ini:2: a quoted value has no closing quote"},
        {"[package]\ntitle = \"a\" b\n", "/p/app.ini:2: a quoted value has no closing quote"},
        {"[package]\ntitle = A\n# again\ntitle = B\n",
         "/p/app.ini:4: title is given twice (first on line 2)"},
        {"[files]\ntitle = T\n", "/p/app.ini:2: unknown key title in [files]"},
        {"[files]\nadd = -> bin\n", "/p/app.ini:2: add needs a file, folder or glob before ->"},
        {"[package]\nraw-tail = 00\n", "/p/app.ini:2: unknown key raw-tail in [package]"},
    };
    // Only the message matters here; Parse returns an empty list on every one of these faults.
    for (const Case& c : cases) {
        std::string error;
        Parse(c.text, error);
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ProjectFile, ValuesPathsAndInputs) {
    std::string error;
    // The text covers a trailing comment after a blank and a quoted value that keeps its spaces
    // and ';'. It also covers a '#' with no blank before it, a ';' inside a record value, and a
    // relative path made whole from /p while an absolute one stays as it is.
    const auto given = Parse("; a package\n"
                             "[package]\n"
                             "  title = Hello ; trailing comment\n"
                             "prompt = \"  spaced; kept  \"\n"
                             "destination = %1%\\Hello#1\n"
                             "licence = docs/licence.txt\n"
                             "stub = /opt/zvsfx.exe\n"
                             "record = 19:a;b\n"
                             "record = 20:c\n"
                             "[files]\n"
                             "add = bin/*.exe -> /programs/bin/\n"
                             "add = readme.txt\n"
                             "exclude = *.bak\n",
                             error);
    ASSERT_EQ(error, "");
    // A null flag marks an input from "add". Its target is the folder after "->", stored without
    // outer slashes and with backslashes: "/programs/bin/" becomes "programs\\bin".
    struct Expect {
        const char* flag; // nullptr: an input
        std::string value;
        std::string target;
        int line;
    } expected[] = {
        {"--title", "Hello", "", 3},
        {"--prompt", "  spaced; kept  ", "", 4},
        {"--destination", "%1%\\Hello#1", "", 5}, // no blank before '#': part of the value
        {"--licence", "/p/docs/licence.txt", "", 6},
        {"--stub", "/opt/zvsfx.exe", "", 7},
        {"--record", "19:a;b", "", 8},
        {"--record", "20:c", "", 9},
        {nullptr, "/p/bin/*.exe", "programs\\bin", 11},
        {nullptr, "/p/readme.txt", "", 12},
        {"--exclude", "*.bak", "", 13},
    };
    // Asserted first so that indexing expected inside the loop stays in range.
    ASSERT_EQ(given.size(), std::size(expected));
    for (std::size_t i = 0; i < given.size(); ++i) {
        // option points into the shared option table, so options are compared by their flag text.
        if (expected[i].flag)
            EXPECT_STREQ(given[i].option->flag, expected[i].flag) << i;
        else
            EXPECT_EQ(given[i].option, nullptr) << i;
        EXPECT_EQ(given[i].value, expected[i].value) << i;
        EXPECT_EQ(given[i].target, expected[i].target) << i;
        // Every entry keeps its file and line, so that ApplyBuildOptions can name them when a
        // value is refused later.
        EXPECT_EQ(given[i].file, "/p/app.ini") << i;
        EXPECT_EQ(given[i].line, expected[i].line) << i;
    }
}

// These values pass the file parser and are judged only when applied. The complaint must still
// carry file:line, and fileError must be set.
TEST(ProjectFile, ValueFaultsNameTheKeyAndTheLine) {
    struct Case {
        std::string text;
        const char* complaint;
    } cases[] = {
        {"[package]\noutput = a.exe\nshow = 9000\n",
         "/p/app.ini:3: show takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)"},
        {"[package]\noutput = a.exe\nask-destination = maybe\n",
         "/p/app.ini:3: ask-destination takes yes or no"},
        {"[package]\noutput = a.exe\ncompress = zip\n",
         "/p/app.ini:3: compress takes none, mszip[:fast|best], lzx[:15..21][:fast|best] or "
         "quantum[:10..21][:fast|best]"},
        {"[package]\noutput = a.exe\npassword = p\xC3\xA9\n",
         "/p/app.ini:3: password: a password may hold printable ASCII characters only (the package matches "
         "it "
         "byte by byte in the system's code page)"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto given = Parse(c.text + "[files]\nadd = x\n", error);
        ASSERT_EQ(error, "") << c.text;
        BuildOptions o;
        bool fileError = false;
        const std::string complaint = ApplyBuildOptions(given, "stub.exe", o, fileError);
        EXPECT_EQ(complaint, c.complaint);
        EXPECT_TRUE(fileError) << c.text;
    }
}

TEST(ProjectFile, BrandingAndPieceSizeKeys) {
    // One version-info.KEY line per version text, in their order; image paths from the file's folder.
    std::string error;
    // "version-info.product" is stored under "ProductName", while an exact version text name such
    // as LegalCopyright is kept as written. Image paths are made whole from /p.
    const auto given = Parse("[package]\noutput = a.exe\nicon = art/app.ico\nside-image = side.bmp\n"
                             "version-info.product = Acme Tool\nversion-info.LegalCopyright = (c) Acme\n"
                             "max-piece = 2M\n[files]\nadd = x\n",
                             error);
    ASSERT_EQ(error, "");
    BuildOptions o;
    bool fileError = false;
    ASSERT_EQ(ApplyBuildOptions(given, "stub.exe", o, fileError), "");
    EXPECT_EQ(o.branding.icon, "/p/art/app.ico");
    EXPECT_EQ(o.branding.sideImage, "/p/side.bmp");
    ASSERT_EQ(o.branding.versionInfo.size(), 2u);
    EXPECT_EQ(o.branding.versionInfo[0].first, "ProductName");
    EXPECT_EQ(o.branding.versionInfo[0].second, "Acme Tool");
    EXPECT_EQ(o.branding.versionInfo[1].first, "LegalCopyright");
    // "2M" counts binary megabytes: 2 << 20 = 2097152 bytes.
    EXPECT_EQ(o.pieces.maxPiece, 2u << 20);

    const auto wrong =
        Parse("[package]\noutput = a.exe\nversion-info.colour = red\n[files]\nadd = x\n", error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(
        ApplyBuildOptions(wrong, "stub.exe", o, fileError).rfind("/p/app.ini:3: --version-info takes", 0),
        0u);
    EXPECT_TRUE(fileError);
}

TEST(ProjectFile, CommandLineOverridesTheFile) {
    const std::string file = "[package]\n"
                             "output = out/app.exe\n"
                             "title = From file\n"
                             "compress = lzx:21\n"
                             "ask-destination = yes\n"
                             "use-temp = no\n"
                             "show = 1\n"
                             "[files]\n"
                             "add = a.txt\n"
                             "exclude = *.o\n";
    struct Case {
        const char* name;
        std::string line;
        std::string output;
        std::string title; // of the title record
        std::string compress;
        std::vector<std::string> inputs;
        std::vector<std::string> excludes;
        // These are the record tags in output order. A replaced option's record moves to where the
        // command line puts it: with --title, TITLE follows ASK_DESTINATION. With --use-temp, the
        // file's "no" gives way, and USE_TEMP_FOLDER is appended last.
        std::vector<std::uint8_t> tags;
    } cases[] = {
        {"nothing given: the file as it is",
         "",
         "/p/out/app.exe",
         "From file",
         "lzx:21",
         {"/p/a.txt"},
         {"*.o"},
         {zv::TAG_TITLE, zv::TAG_ASK_DESTINATION, zv::TAG_SHOW_CODE}},
        {"single options are replaced, paths on the command line stay as given",
         "-o other.exe --title Given --compress none --show 2",
         "other.exe",
         "Given",
         "none",
         {"/p/a.txt"},
         {"*.o"},
         {zv::TAG_ASK_DESTINATION, zv::TAG_TITLE, zv::TAG_SHOW_CODE}},
        {"inputs and excludes are added",
         "b.txt --exclude *.tmp",
         "/p/out/app.exe",
         "From file",
         "lzx:21",
         {"/p/a.txt", "b.txt"},
         {"*.o", "*.tmp"},
         {zv::TAG_TITLE, zv::TAG_ASK_DESTINATION, zv::TAG_SHOW_CODE}},
        {"a switch the file leaves off is turned on",
         "--use-temp",
         "/p/out/app.exe",
         "From file",
         "lzx:21",
         {"/p/a.txt"},
         {"*.o"},
         {zv::TAG_TITLE, zv::TAG_ASK_DESTINATION, zv::TAG_SHOW_CODE, zv::TAG_USE_TEMP_FOLDER}},
    };
    for (const Case& c : cases) {
        std::string error;
        // The file is parsed again in every case, so each case starts from the file alone and no
        // case changes another.
        const auto fromFile = Parse(file, error);
        ASSERT_EQ(error, "");
        BuildOptions o;
        bool fileError = false;
        // File options go first and command-line ones after. The merge replaces single options and
        // adds to repeatable ones. An empty line yields an empty list, so the file stands
        // unchanged.
        ASSERT_EQ(ApplyBuildOptions(MergeGivenOptions(fromFile, c.line.empty() ? std::vector<GivenOption>{}
                                                                               : CommandLine(c.line)),
                                    "stub.exe", o, fileError),
                  "")
            << c.name;
        EXPECT_EQ(o.output, c.output) << c.name;
        EXPECT_EQ(o.pieces.compress, c.compress) << c.name;
        std::vector<std::string> inputs;
        for (const InputSpec& in : o.inputs)
            inputs.push_back(in.path);
        EXPECT_EQ(inputs, c.inputs) << c.name;
        EXPECT_EQ(o.pieces.rules.excludes, c.excludes) << c.name;
        std::vector<std::uint8_t> tags;
        std::string title;
        // Collects the tags in order and keeps the title record's value, so both the order and the
        // winning title can be checked.
        for (const RecordRequest& r : o.records) {
            tags.push_back(r.tag);
            if (r.tag == zv::TAG_TITLE) title = r.value;
        }
        EXPECT_EQ(tags, c.tags) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
    }
}

TEST(ProjectFile, EveryKeyIsAnOptionOfTheCommandLine) {
    // The usage text, the project file and the completion all come from one table: a key must lead
    // back to its own flag, and no two options may share a flag or a key.
    for (const BuildOptionInfo& o : BuildOptionTable()) {
        // Looking up by flag must give back this very entry. If two entries shared a flag, the
        // lookup would return the first one, and the check would fail for the second.
        EXPECT_EQ(FindBuildOptionByFlag(o.flag), &o) << o.flag;
        // Only options with a key can appear in a project file; the others, such as raw-tail, are
        // command-line only.
        if (o.key) EXPECT_EQ(FindBuildOptionByKey(o.key), &o) << o.key;
        // The usage text must list every flag, indented by two spaces.
        EXPECT_NE(BuildUsageText().find(std::string("  ") + o.flag), std::string::npos) << o.flag;
    }
}

} // namespace
