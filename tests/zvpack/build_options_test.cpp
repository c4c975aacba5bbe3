// Guards how `zvpack build` reads its command line before building: the header records come out in
// the order the stub needs (the destination first, the password digest after the option flags and
// before the entry-point mask, raw records last), blob options take the --blob-compress before them,
// and a wrong line gives the complaint the usage text shows. Also the --compress spellings and the
// type words they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_options.h"
#include "cab_method.h"
#include "header_layout.h"
#include "test_support.h"

namespace {

using namespace zvpack;
using Source = RecordRequest::Source;

// Reads a command line given as one string of space-separated words.
std::string Parse(const std::string& line, BuildOptions& options) {
    // CommandWords splits the line at spaces and supplies argc and argv. The parser returns the
    // complaint, which is empty when the line is accepted, so the accepted cases compare it with
    // "".
    zvtest::CommandWords words(line);
    return ParseBuildArguments(words.argc(), words.argv(), "stub.exe", options);
}

// Collects each record's tag in record order, so comparing with an expected list checks the order
// as well as which records exist.
std::vector<std::uint8_t> Tags(const BuildOptions& options) {
    std::vector<std::uint8_t> tags;
    for (const RecordRequest& r : options.records)
        tags.push_back(r.tag);
    return tags;
}

TEST(BuildOptions, RecordsComeInTheOrderTheStubNeeds) {
    // Each line gives its options in another order than the expected tags. The destination is
    // written last, yet its record comes first. --password follows --entry-points, yet the digest
    // comes before the mask. The raw records 19 and 150 keep their line order at the end.
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::uint8_t> tags;
    } cases[] = {
        {"the destination goes before the records that need it",
         "-o p.exe --ask-destination --title T --use-temp --destination D in",
         {zv::TAG_DESTINATION, zv::TAG_ASK_DESTINATION, zv::TAG_TITLE, zv::TAG_USE_TEMP_FOLDER}},
        {"keep-folders adds its text before the option flags",
         "-o p.exe --options 2 --keep-folders --command c in",
         {zv::TAG_COMMAND, zv::TAG_KEEP_FOLDERS, zv::TAG_OPTION_FLAGS}},
        {"the digest between the option flags and the entry points, raw records last",
         "-o p.exe --record 19:zz --entry-points 3 --password pw --record-byte 150:7 --options 0 in",
         {zv::TAG_OPTION_FLAGS, zv::TAG_PASSWORD_DIGEST, zv::TAG_ENTRY_POINT_MASK, 19, 150}},
        {"files and blobs keep their places among the texts",
         "-o p.exe --welcome w --title T --licence l --extension x in",
         {zv::TAG_WELCOME_TEXT, zv::TAG_TITLE, zv::TAG_LICENCE_TEXT, zv::TAG_EXTENSION_LIBRARY}},
    };
    for (const Case& c : cases) {
        // A fresh BuildOptions for each case, so records from one line never add to the next.
        BuildOptions o;
        EXPECT_EQ(Parse(c.line, o), "") << c.name;
        EXPECT_EQ(Tags(o), c.tags) << c.name;
    }
}

TEST(BuildOptions, RecordsCarryWhatTheBuildNeeds) {
    BuildOptions o;
    // ASSERT rather than EXPECT: the checks below index records by position, which only holds if
    // the whole line parsed.
    ASSERT_EQ(Parse("-o p.exe --keep-folders --options 2 --show 3 --welcome w.rtf --blob-compress none "
                    "--language l.ini --password pw --compress lzx:16 --piece a.cab --stub s.exe in other",
                    o),
              "");
    EXPECT_EQ(o.output, "p.exe");
    EXPECT_EQ(o.stub, "s.exe");
    // Inputs keep the order of the bare words, "in" then "other".
    ASSERT_EQ(o.inputs.size(), 2u);
    EXPECT_EQ(o.inputs[0].path, "in");
    EXPECT_EQ(o.inputs[1].path, "other");
    EXPECT_EQ(o.pieces.compress, "lzx:16");
    EXPECT_EQ(o.pieces.cabinetPieces, std::vector<std::string>{"a.cab"});
    EXPECT_TRUE(o.protect);
    EXPECT_EQ(o.password, "pw");
    // Six records come in this order: --show, the welcome blob, the language blob, the
    // keep-folders text, the option flags and the password digest. --show comes first although it
    // is written after --options.
    ASSERT_EQ(o.records.size(), 6u);
    EXPECT_EQ(o.records[0].byte, 3); // --show
    EXPECT_EQ(o.records[1].source, Source::Blob);
    EXPECT_EQ(o.records[1].value, "w.rtf");
    EXPECT_TRUE(o.records[1].szdd); // the default before any --blob-compress
    // The language blob follows --blob-compress none, so it is not szdd, while the welcome blob
    // before it keeps the default.
    EXPECT_FALSE(o.records[2].szdd);
    EXPECT_EQ(o.records[3].value, "1"); // keep-folders
    EXPECT_EQ(o.records[4].byte, 3);    // option flags 2 and the keep-folders bit
    EXPECT_EQ(o.records[5].source, Source::PasswordDigest);
}

// Sizes take K as 1024 and M as 1048576: 64K gives 65536 and 3M gives 3 << 20 = 3145728. The
// destination lines have no --max-piece and expect 0. In them, %2B is %2 followed by B, and %5 at
// the end shows that the closing percent sign may be left out.
TEST(BuildOptions, SizesAndFolderVariablesThatAreAccepted) {
    struct Case {
        std::string line;
        std::uint64_t maxPiece;
    } cases[] = {
        {"-o p.exe --max-piece 1 in", 1},
        {"-o p.exe --max-piece 64K in", 65536},
        {"-o p.exe --max-piece 3M in", 3u << 20},
        {"-o p.exe --max-piece 4294967295 in", 0xFFFFFFFFu},
        {"-o p.exe --destination %1%\\A%2B%6% in", 0},
        {"-o p.exe --destination %5 in", 0},
    };
    for (const Case& c : cases) {
        BuildOptions o;
        EXPECT_EQ(Parse(c.line, o), "") << c.line;
        EXPECT_EQ(o.pieces.maxPiece, c.maxPiece) << c.line;
    }
}

// --show 256 and -1 are refused like 4, so no value wraps into 0..3. --max-piece 4G is 4294967296,
// one past the 4294967295 accepted in the previous test.
TEST(BuildOptions, WrongLinesGiveTheComplaint) {
    // One complaint is shared by the tags 128, 127 and 96, which the text itself refuses for
    // different reasons.
    const char* const kRecordComplaint =
        "--record takes TAG:TEXT with a tag from 0 to 126 other than 96 (96 is "
        "the stub image's CRC-32, 127 is the integrity record)";
    // Character positions in the destination complaints count from 1. In C:\%0 the percent sign is
    // the fourth character, in C:\50%off the sixth, and in %1%\% the lone one is the fifth.
    struct Case {
        std::string line;
        const char* complaint;
    } cases[] = {
        {"--title T in", "no output file (-o OUT.exe)"},
        {"-o p.exe", "no inputs: give files, folders or --piece FILE.cab"},
        {"-o p.exe in --show", "option --show needs a value"},
        {"-o p.exe --show 256 in",
         "--show takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)"},
        {"-o p.exe --show 4 in",
         "--show takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)"},
        {"-o p.exe --show -1 in",
         "--show takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)"},
        {"-o p.exe --entry-points x in", "--entry-points takes a number from 0 to 255"},
        {"-o p.exe --blob-compress lz in", "--blob-compress takes szdd or none"},
        {"-o p.exe --compress lzx:14 in", "--compress takes none, mszip[:fast|best], "
                                          "lzx[:15..21][:fast|best] or quantum[:10..21][:fast|best]"},
        {"-o p.exe --record 128:x in", kRecordComplaint},
        {"-o p.exe --record 127:x in", kRecordComplaint},
        {"-o p.exe --record 96:x in", kRecordComplaint},
        {"-o p.exe --record-byte 150:256 in",
         "--record-byte takes TAG:N with a tag from 128 to 255 and N from 0 to 255"},
        {"-o p.exe --raw-tail abc in", "--raw-tail takes an even number of hex digits"},
        {"-o p.exe --destination " + std::string(260, 'd') + " in", "--destination: at most 259 characters"},
        {"-o p.exe --destination %9%\\App in",
         "--destination: unknown folder variable \"%9%\" at character 1: %1% to %6% name the folders"},
        {"-o p.exe --destination C:\\%0 in",
         "--destination: unknown folder variable \"%0\" at character 4: %1% to %6% name the folders"},
        {"-o p.exe --destination C:\\50%off in", "--destination: a \"%\" at character 6 begins no folder "
                                                 "variable (%1% to %6%); the package would drop it"},
        {"-o p.exe --destination %1%\\% in", "--destination: a \"%\" at character 5 begins no folder "
                                             "variable (%1% to %6%); the package would drop it"},
        {"-o p.exe --max-piece 0 in", "--max-piece takes a size from 1 byte to 4G-1 (K, M or G after it)"},
        {"-o p.exe --max-piece 10X in", "--max-piece takes a size from 1 byte to 4G-1 (K, M or G after it)"},
        {"-o p.exe --max-piece 4G in", "--max-piece takes a size from 1 byte to 4G-1 (K, M or G after it)"},
        {"-o p.exe --max-piece -5 in", "--max-piece takes a size from 1 byte to 4G-1 (K, M or G after it)"},
        {"-o p.exe --bogus x in", "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        BuildOptions o;
        // Only the first 60 characters of the line go into the message, since one line carries a
        // 260-character destination.
        EXPECT_EQ(Parse(c.line, o), c.complaint) << c.line.substr(0, 60);
    }
    BuildOptions help;
    // This line has no inputs and an unknown option after --help, yet it gives no complaint and
    // sets help.
    EXPECT_EQ(Parse("-o p.exe --help --bogus", help), "");
    EXPECT_TRUE(help.help);
}

// Type words put the method in the low byte (0 none, 1 mszip, 2 quantum, 3 lzx) and the window
// bits in the high byte. lzx alone gives 21 = 0x15, so 0x1503, and quantum:10 gives 0x0A02.
TEST(CabMethod, SpellingsAndTheirTypeWords) {
    struct Case {
        const char* text;
        bool accepted;
        std::uint16_t typeWord;
    } cases[] = {
        {"none", true, 0x0000},
        {"mszip", true, 0x0001},
        {"lzx", true, 0x1503},
        {"lzx:15", true, 0x0F03},
        {"lzx:21", true, 0x1503},
        {"quantum", true, 0x1502},
        {"quantum:10", true, 0x0A02},
        {"lzx:14", false, 0},
        {"lzx:22", false, 0},
        {"quantum:9", false, 0},
        {"lzx:", false, 0},
        {"lzx:015", false, 0},
        {"lzx:1a", false, 0},
        {"mszip:1", false, 0},
        {"zip", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        CabMethod method;
        EXPECT_EQ(ParseCabMethod(c.text, method), c.accepted) << c.text;
        // The type word is only compared for accepted spellings. lzx:015 and mszip:1 show that a
        // leading zero and a window on mszip are refused.
        if (c.accepted) EXPECT_EQ(method.TypeWord(), c.typeWord) << c.text;
    }
}

} // namespace
