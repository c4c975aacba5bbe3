// Guards the command-line switch scanner: which switches are recognised where (also inside words
// and quotes), how /e and /f values end, when they become absent or empty, what /a takes, and the
// order rules of the paired switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "switch_scanner.h"
#include "white_space.h"

namespace {

struct Result {
    SwitchSettings s{};
    explicit Result(const char* arguments) { ScanSwitches(arguments, s); }
    std::string Command() const {
        return s.CommandPresent ? s.Command : s.CommandGiven ? "<absent>" : "<header>";
    }
    std::string Destination() const {
        return s.DestinationPresent ? s.Destination : s.DestinationGiven ? "<absent>" : "<header>";
    }
    std::string Extra() const { return s.ExtraArguments ? s.ExtraArguments : "<none>"; }
};

TEST(SwitchScanner, SilentSwitchAnywhere) {
    const struct {
        const char* args;
        bool silent;
    } cases[] = {
        {"", false},        {"/s", true},       {"/S", true},      {"-s", true},     {"-S", true},
        {"my-setup", true}, {"/a -s x", false}, {"/s /a x", true}, {"/p/s", false},  {"/p /s", true},
        {"x/sy", true},     {"/", false},       {"-", false},      {"/x /y", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Result(c.args).s.Silent, c.silent);
    }
}

TEST(SwitchScanner, CommandAndDestinationValues) {
    const struct {
        const char* args;
        const char* command;
        const char* destination;
        bool silent;
    } cases[] = {
        {"/e \"Setup.exe\" /s", "Setup.exe", "<header>", true},
        {"/f C:\\My Folder\\Sub", "<header>", "C:\\My Folder\\Sub", false},
        {"/f \"C:\\Program Files\\App\" -s", "<header>", "C:\\Program Files\\App", true},
        {"/e \"setup -x.exe\"", "setup", "<header>", false}, // the rest is scanned as switches
        {"/e /s", "", "<header>", true},                     // present but empty
        {"/e", "<absent>", "<header>", false},               // at the very end: removes the header's
        {"/s /f", "<header>", "<absent>", true},
        {"/eSetup.exe", "Setup.exe", "<header>", false},
        {"/e  \t spaced out \t ", "spaced out", "<header>", false},
        {"/e first /e second", "second", "<header>", false},
        {"/E a.exe -F b", "a.exe", "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Result r(c.args);
        EXPECT_EQ(r.Command(), c.command);
        EXPECT_EQ(r.Destination(), c.destination);
        EXPECT_EQ(r.s.Silent, c.silent);
    }
}

TEST(SwitchScanner, LongValuesAreCutToAPath) {
    const std::string args = "/f " + std::string(300, 'x') + " /s";
    Result r(args.c_str());
    EXPECT_EQ(r.Destination(), std::string(259, 'x'));
    EXPECT_TRUE(r.s.Silent);
}

TEST(SwitchScanner, ExtraArgumentsTakeTheRest) {
    const struct {
        const char* args;
        const char* extra;
    } cases[] = {
        {"/a -s x", "-s x"}, {"/a", ""}, {"/A  \"q\" /c", "\"q\" /c"}, {"/s", "<none>"}, {"/d /a /q", "/q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Result r(c.args);
        EXPECT_EQ(r.Extra(), c.extra);
    }
    EXPECT_FALSE(Result("/a /d").s.SwitchUseTemp);
}

TEST(SwitchScanner, PairedSwitchesLastOneWins) {
    struct Flags {
        bool temp, destination, forcePage, noPage, choice, plain;
    };
    const struct {
        const char* args;
        Flags flags;
    } cases[] = {
        {"/c /d", {true, false, false, false, false, false}},
        {"/d /c", {false, true, false, false, false, false}},
        {"/p", {false, false, true, false, false, false}},
        {"/px", {false, false, false, true, false, false}},
        {"/px /p", {false, false, true, false, false, false}},
        {"/pd", {false, false, false, false, true, false}},
        {"/pdx", {false, false, false, false, false, true}},
        {"/pdX", {false, false, false, false, false, true}},
        {"/PDx", {false, false, false, false, false, true}},
        {"/pdq", {false, false, false, false, true, false}},
        {"/pdx /pd", {false, false, false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const SwitchSettings s = Result(c.args).s;
        EXPECT_EQ(s.SwitchUseTemp, c.flags.temp);
        EXPECT_EQ(s.SwitchUseDestination, c.flags.destination);
        EXPECT_EQ(s.ForceDestinationPage, c.flags.forcePage);
        EXPECT_EQ(s.NoDestinationPage, c.flags.noPage);
        EXPECT_EQ(s.ForceChoicePage, c.flags.choice);
        EXPECT_EQ(s.ForcePlainFolderPage, c.flags.plain);
    }
    // /pdq consumes the q: a switch right behind it is not seen.
    EXPECT_FALSE(Result("/pd/s").s.Silent);
}

TEST(SwitchScanner, Trimming) {
    const struct {
        const char* text;
        const char* leading;
        const char* trailing;
    } cases[] = {
        {"  a b  ", "a b  ", "  a b"},
        {"\t\r\n\v\fx", "x", "\t\r\n\v\fx"},
        {"   ", "   ", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char a[32], b[32];
        std::strcpy(a, c.text);
        std::strcpy(b, c.text);
        TrimLeadingWhiteSpace(a);
        TrimTrailingWhiteSpace(b);
        EXPECT_STREQ(a, c.leading);
        EXPECT_STREQ(b, c.trailing);
    }
}

} // namespace
