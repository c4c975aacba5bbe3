// Guards the wizard's page plan: which pages a package gets, in which order, with which dialog and
// style, the PageFlags that tell the pages about each other, and what /d and /c leave in
// UseTempFolder, for the header's fields and the switches as a user types them (scanned by the real
// switch scanner).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "header_layout.h"
#include "page_plan.h"

namespace {

// A header with the fields the plan reads, named by words: welcome (a welcome text), trigger (a
// welcome trigger record), hide-welcome and keep-folders (option bits), licence, password,
// destination, ask (AskDestination), temp (UseTempFolder), command, empty-command.
zv::PackageHeader HeaderOf(const std::string& words) {
    static char text[] = "x";
    static char empty[] = "";
    zv::PackageHeader h{};
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        if (w == "welcome")
            h.WelcomeText = text;
        else if (w == "trigger")
            h.WelcomeTriggers = 1u << zv::TAG_WELCOME_TRIGGER_10;
        else if (w == "hide-welcome")
            h.OptionFlags |= zv::OPTION_NO_WELCOME_PAGE;
        else if (w == "keep-folders")
            h.OptionFlags |= zv::OPTION_KEEP_FOLDERS;
        else if (w == "licence")
            h.LicenceText = text;
        else if (w == "password")
            h.PasswordDigestText = text;
        else if (w == "destination")
            h.Destination = text;
        else if (w == "ask")
            h.AskDestination = 1;
        else if (w == "temp")
            h.UseTempFolder = 1;
        else if (w == "command")
            h.Command = text;
        else if (w == "empty-command")
            h.Command = empty;
        else
            ADD_FAILURE() << "unknown header word " << w;
    }
    return h;
}

SwitchSettings SwitchesOf(const char* arguments) {
    SwitchSettings s{};
    ScanSwitches(arguments, s);
    return s;
}

// "1000s 1005 1006s": the dialogs in order, "s" after a side-image page.
std::string Describe(const PagePlan& plan) {
    std::string out;
    for (int i = 0; i < plan.Count; ++i) {
        if (i) out += ' ';
        out += std::to_string(plan.Pages[i].Dialog);
        if (plan.Pages[i].Style == PAGE_STYLE_SIDE_IMAGE)
            out += 's';
        else if (plan.Pages[i].Style != 0)
            out += "?style=" + std::to_string(plan.Pages[i].Style);
    }
    return out;
}

TEST(PagePlan, PagesFlagsAndOrder) {
    constexpr std::uint32_t W = PAGE_FLAG_WELCOME, L = PAGE_FLAG_LICENCE, P = PAGE_FLAG_PASSWORD,
                            D = PAGE_FLAG_DESTINATION;
    const struct {
        const char* header;
        const char* switches;
        const char* pages;
        std::uint32_t flags;
    } cases[] = {
        // Progress and finish pages; a command, even an empty one, drops the finish page.
        {"", "", "1005 1006s", 0},
        {"command", "", "1005", 0},
        {"empty-command", "", "1005", 0},
        // The welcome page: a text or a trigger record; only the hiding option bit removes it.
        {"welcome", "", "1000s 1005 1006s", W},
        {"trigger", "", "1000s 1005 1006s", W},
        {"welcome hide-welcome", "", "1005 1006s", 0},
        {"welcome keep-folders", "", "1000s 1005 1006s", W},
        {"licence", "", "1001 1005 1006s", L},
        {"password", "", "1003 1005 1006s", P},
        // The destination page: asked for by the header, or by /p; /px removes it.
        {"destination ask", "", "1002 1005 1006s", D},
        {"destination ask temp", "", "1007 1005 1006s", D},
        {"destination", "", "1005 1006s", 0},
        {"ask", "", "1005 1006s", 0},
        {"", "/p", "1002 1005 1006s", D},
        {"temp", "/p", "1007 1005 1006s", D},
        {"destination ask", "/px", "1005 1006s", 0},
        {"", "/p /px", "1005 1006s", 0},
        {"", "/px /p", "1002 1005 1006s", D},
        // Its variant: /pd the choice page, /pdx the plain one; alone they add no page.
        {"destination ask", "/pd", "1007 1005 1006s", D},
        {"destination ask temp", "/pdx", "1002 1005 1006s", D},
        {"", "/pd", "1005 1006s", 0},
        // The variant follows the header's UseTempFolder, not /d or /c.
        {"destination ask", "/d", "1002 1005 1006s", D},
        {"destination ask temp", "/c", "1007 1005 1006s", D},
        // Every page, in order.
        {"welcome licence password destination ask", "", "1000s 1001 1003 1002 1005 1006s", W | L | P | D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("header '") + c.header + "' switches '" + c.switches + "'");
        const PagePlan plan = PlanPages(HeaderOf(c.header), SwitchesOf(c.switches));
        EXPECT_EQ(Describe(plan), c.pages);
        EXPECT_EQ(plan.PageFlags, c.flags);
    }
}

TEST(PagePlan, UseTempFolderAfterSwitches) {
    const struct {
        std::uint8_t header;
        const char* switches;
        std::uint8_t after;
    } cases[] = {
        {0, "", 0},   {1, "", 1},   {0, "/d", 1},    {1, "/d", 1},    {1, "/c", 0},
        {0, "/c", 0}, {0, "-D", 1}, {1, "/d /c", 0}, {0, "/c /d", 1}, {1, "/s", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("header ") + std::to_string(c.header) + " switches '" + c.switches + "'");
        const SwitchSettings switches = SwitchesOf(c.switches);
        EXPECT_EQ(UseTempFolderAfterSwitches(c.header, switches), c.after);
        // The wizard's plan leaves the same value.
        EXPECT_EQ(PlanPages(HeaderOf(c.header ? "temp" : ""), switches).UseTempFolder, c.after);
    }
}

} // namespace
