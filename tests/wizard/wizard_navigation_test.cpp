// Guards the wizard frame's navigation rules without windows: the notices each step sends and in
// which order, the preset results and how the page's answer is taken, the index arithmetic at both
// ends of the page list, activation by dialog number, pages that cannot be made, the wizard's
// results, and the button states the pages' messages leave.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "resource_ids.h"
#include "wizard_navigation.h"

namespace {

using namespace zv;

// Page windows that record every call as a short line and answer notices from a table.
struct FakePages {
    // The dialog number of each slot, returned for PAGE_DIALOG; its size is the page count handed
    // to StartNavigation.
    std::vector<unsigned> dialogs;
    // Whether each slot's window has been made: all start false, and only a successful PAGE_CREATE
    // sets an entry. Nothing clears it, so a page is created once.
    std::vector<bool> exists;
    // Slots whose PAGE_CREATE fails; tests set these after construction, before the activation
    // that would make the page.
    std::vector<bool> cannotCreate;
    // Replies to notices, keyed by slot and notice code. A pair missing here returns the preset
    // the navigation passed, so an empty table accepts every default.
    std::map<std::pair<unsigned, std::int32_t>, std::int32_t> answers; // (slot, code) -> result
    std::vector<std::string> log;
    // Declared after dialogs, exists and cannotCreate, so the constructor body starts it only once
    // those are sized.
    Navigation nav{};

    explicit FakePages(std::vector<unsigned> d)
        : dialogs(std::move(d)), exists(dialogs.size()), cannotCreate(dialogs.size()) {
        StartNavigation(&nav, Windows(), static_cast<unsigned>(dialogs.size()));
    }

    static FakePages* Self(void* c) { return static_cast<FakePages*>(c); }

    // The context is this object, and Request reaches the fake's fields through Self.
    PageWindows Windows() { return {this, Request}; }

    // One entry point for every request. Only creation, notices, hiding, showing and destroying
    // add a log line, so existence and dialog-number queries never appear in the expected logs.
    static std::int32_t Request(void* c, PageRequest request, unsigned s, std::int32_t code,
                                std::int32_t preset) {
        FakePages* f = Self(c);
        const std::string slot = std::to_string(s);
        switch (request) {
        case PAGE_EXISTS:
            return f->exists[s];
        case PAGE_CREATE:
            f->log.push_back("create " + slot);
            // A failed creation still logs "create N" but leaves exists false, so a later
            // activation asks to create the page again.
            if (f->cannotCreate[s]) return 0;
            f->exists[s] = true;
            return 1;
        case PAGE_NOTIFY: {
            // Each notice logs the preset it came with, as in "QUERYCANCEL 0 preset 1", so the
            // tests check the default as well as the reply.
            f->log.push_back(Name(code) + " " + slot + " preset " + std::to_string(preset));
            auto it = f->answers.find({s, code});
            return it == f->answers.end() ? preset : it->second;
        }
        case PAGE_HIDE:
            f->log.push_back("hide " + slot);
            return 0;
        case PAGE_SHOW:
            f->log.push_back("show " + slot);
            return 0;
        case PAGE_DIALOG:
            return static_cast<std::int32_t>(f->dialogs[s]);
        case PAGE_DESTROY_ALL:
            f->log.push_back("destroy");
            return 0;
        }
        return 0;
    }

    // Turns a notice code into the short name used in log lines; any other code prints "?", so a
    // stray notice still shows in a mismatch.
    static std::string Name(std::int32_t code) {
        switch (code) {
        case NOTICE_SET_ACTIVE:
            return "SETACTIVE";
        case NOTICE_KILL_ACTIVE:
            return "KILLACTIVE";
        case NOTICE_WIZ_BACK:
            return "WIZBACK";
        case NOTICE_WIZ_NEXT:
            return "WIZNEXT";
        case NOTICE_WIZ_FINISH:
            return "WIZFINISH";
        case NOTICE_QUERY_CANCEL:
            return "QUERYCANCEL";
        }
        return "?";
    }

    // The frame's start-up: the start page is activated twice.
    void StartUp(unsigned start = 0) {
        // If the first activation fails, the wizard ends as failed before the second try. The
        // failure test shows that this second call then makes no calls at all.
        if (!ActivatePageIndex(&nav, start)) EndWizard(&nav, WIZARD_FAILED);
        ActivatePageIndex(&nav, start);
    }

    // Hands over the calls logged so far and leaves the log empty, so each check sees only what
    // happened since the last Take.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

// The second activation of the page that is already current sends it KILLACTIVE and hides it
// before SETACTIVE and show. There is no second create, because the page exists.
TEST(WizardNavigation, StartUpActivatesTheStartPageTwice) {
    FakePages p({IDD_LICENCE, IDD_PROGRESS, IDD_FINISH});
    p.StartUp();
    EXPECT_EQ(p.Take(), (Log{"create 0", "SETACTIVE 0 preset 0", "show 0", "KILLACTIVE 0 preset 0", "hide 0",
                             "SETACTIVE 0 preset 0", "show 0"}));
    EXPECT_EQ(p.nav.Current, 0u);
    EXPECT_FALSE(p.nav.Ended);
}

// Only the create and the destroy of the ending are logged: no notice reaches a page that was
// never made.
TEST(WizardNavigation, StartPageThatCannotBeMadeEndsTheWizard) {
    FakePages p({IDD_WELCOME, IDD_PROGRESS});
    p.cannotCreate[0] = true;
    p.StartUp();
    EXPECT_EQ(p.Take(), (Log{"create 0", "destroy"}));
    EXPECT_EQ(p.nav.Result, WIZARD_FAILED);
}

TEST(WizardNavigation, ButtonSequences) {
    // Each row replays button presses on a three-page wizard (after start-up) and checks the calls
    // they make, where the wizard stands, and how it ended.
    struct Case {
        const char* name;
        std::vector<unsigned> presses;
        std::map<std::pair<unsigned, std::int32_t>, std::int32_t> answers;
        Log log;
        unsigned current;
        bool ended;
        std::int32_t result;
    } cases[] = {
        {"Back on the first page",
         {IDC_FRAME_BACK},
         {},
         {"WIZBACK 0 preset 0"},
         0,
         false,
         WIZARD_NOT_CREATED},
        {"Next, then Back shows the same window",
         {IDC_FRAME_NEXT, IDC_FRAME_BACK},
         {},
         {"WIZNEXT 0 preset 0", "KILLACTIVE 0 preset 0", "hide 0", "create 1", "SETACTIVE 1 preset 0",
          "show 1", "WIZBACK 1 preset 0", "KILLACTIVE 1 preset 0", "hide 1", "SETACTIVE 0 preset 0",
          "show 0"},
         0,
         false,
         WIZARD_NOT_CREATED},
        {"Next on the last page",
         {IDC_FRAME_NEXT, IDC_FRAME_NEXT, IDC_FRAME_NEXT},
         {},
         {"WIZNEXT 0 preset 0", "KILLACTIVE 0 preset 0", "hide 0", "create 1", "SETACTIVE 1 preset 0",
          "show 1", "WIZNEXT 1 preset 0", "KILLACTIVE 1 preset 0", "hide 1", "create 2",
          "SETACTIVE 2 preset 0", "show 2", "WIZNEXT 2 preset 0"},
         2,
         false,
         WIZARD_NOT_CREATED},
        {"Next refused with -1",
         {IDC_FRAME_NEXT},
         {{{0, NOTICE_WIZ_NEXT}, -1}},
         {"WIZNEXT 0 preset 0"},
         0,
         false,
         WIZARD_NOT_CREATED},
        {"Next answered with another value goes on",
         {IDC_FRAME_NEXT},
         {{{0, NOTICE_WIZ_NEXT}, 1}},
         {"WIZNEXT 0 preset 0", "KILLACTIVE 0 preset 0", "hide 0", "create 1", "SETACTIVE 1 preset 0",
          "show 1"},
         1,
         false,
         WIZARD_NOT_CREATED},
        {"Back refused with -1",
         {IDC_FRAME_NEXT, IDC_FRAME_BACK},
         {{{1, NOTICE_WIZ_BACK}, -1}},
         {"WIZNEXT 0 preset 0", "KILLACTIVE 0 preset 0", "hide 0", "create 1", "SETACTIVE 1 preset 0",
          "show 1", "WIZBACK 1 preset 0"},
         1,
         false,
         WIZARD_NOT_CREATED},
        {"Cancel left at 1 ends the wizard",
         {IDC_FRAME_CANCEL},
         {},
         {"QUERYCANCEL 0 preset 1", "destroy"},
         0,
         true,
         WIZARD_CANCELLED},
        {"Cancel refused by the page",
         {IDC_FRAME_CANCEL},
         {{{0, NOTICE_QUERY_CANCEL}, 0}},
         {"QUERYCANCEL 0 preset 1"},
         0,
         false,
         WIZARD_NOT_CREATED},
        {"Finish", {IDC_FRAME_FINISH}, {}, {"WIZFINISH 0 preset 0", "destroy"}, 0, true, WIZARD_FINISHED},
        {"Finish refused by the page",
         {IDC_FRAME_FINISH},
         {{{0, NOTICE_WIZ_FINISH}, 1}},
         {"WIZFINISH 0 preset 0"},
         0,
         false,
         WIZARD_NOT_CREATED},
        {"nothing after the end",
         {IDC_FRAME_FINISH, IDC_FRAME_NEXT, IDC_FRAME_CANCEL, IDC_FRAME_FINISH},
         {},
         {"WIZFINISH 0 preset 0", "destroy"},
         0,
         true,
         WIZARD_FINISHED},
    };
    // Across the rows: Back and Next send their WIZ notice with preset 0 and move unless the page
    // answers -1. At either end of the list the notice is sent but the index stays. Cancel presets
    // 1 and ends when left at 1, not when answered 0. Finish presets 0 and ends only when left at
    // 0. A running wizard keeps WIZARD_NOT_CREATED.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakePages p({IDD_LICENCE, IDD_PROGRESS, IDD_FINISH});
        p.StartUp();
        p.Take();
        // The answer table is set after start-up, so start-up always runs on the presets and the
        // presses' log starts empty.
        p.answers = k.answers;
        for (unsigned id : k.presses)
            EXPECT_TRUE(PressWizardButton(&p.nav, id));
        EXPECT_EQ(p.Take(), k.log);
        EXPECT_EQ(p.nav.Current, k.current);
        EXPECT_EQ(p.nav.Ended, k.ended);
        EXPECT_EQ(p.nav.Result, k.result);
    }
}

// Command numbers that are not the frame's buttons return false and send nothing to the page.
TEST(WizardNavigation, OtherCommandsAreNotButtons) {
    FakePages p({IDD_PROGRESS});
    p.StartUp();
    p.Take();
    for (unsigned id : {0u, 1u, 9u, 1006u, 12322u, 12326u})
        EXPECT_FALSE(PressWizardButton(&p.nav, id));
    EXPECT_TRUE(p.Take().empty());
}

TEST(WizardNavigation, ActivationByDialogNumber) {
    // The progress page moves to the finish page by its number; an unknown number changes nothing;
    // the first page with a number is taken when two share it.
    FakePages p({IDD_PROGRESS, IDD_FINISH, IDD_FINISH});
    p.StartUp();
    p.Take();
    // A number that no slot holds returns 0 and makes no call.
    EXPECT_EQ(ActivatePageDialog(&p.nav, 4242), 0);
    EXPECT_TRUE(p.Take().empty());
    // Slots 1 and 2 both hold IDD_FINISH, and the result is 1, the first match. The move sends no
    // WIZNEXT, only KILLACTIVE and hide to the page being left.
    EXPECT_EQ(ActivatePageDialog(&p.nav, IDD_FINISH), 1);
    EXPECT_EQ(p.Take(),
              (Log{"KILLACTIVE 0 preset 0", "hide 0", "create 1", "SETACTIVE 1 preset 0", "show 1"}));
    EXPECT_EQ(p.nav.Current, 1u);
}

TEST(WizardNavigation, LaterPageThatCannotBeMade) {
    // The page being left stays hidden and current; the next press tries again.
    FakePages p({IDD_LICENCE, IDD_PROGRESS});
    p.StartUp();
    p.Take();
    p.cannotCreate[1] = true;
    // Creation fails after page 0 has already had KILLACTIVE and been hidden, so no page is shown
    // while Current stays 0.
    PressWizardButton(&p.nav, IDC_FRAME_NEXT);
    EXPECT_EQ(p.Take(), (Log{"WIZNEXT 0 preset 0", "KILLACTIVE 0 preset 0", "hide 0", "create 1"}));
    EXPECT_EQ(p.nav.Current, 0u);
    p.cannotCreate[1] = false;
    // The retry sends WIZNEXT and KILLACTIVE to the hidden page 0 again before it creates page 1.
    PressWizardButton(&p.nav, IDC_FRAME_NEXT);
    EXPECT_EQ(p.Take(), (Log{"WIZNEXT 0 preset 0", "KILLACTIVE 0 preset 0", "hide 0", "create 1",
                             "SETACTIVE 1 preset 0", "show 1"}));
    EXPECT_EQ(p.nav.Current, 1u);
}

TEST(WizardNavigation, ValidStart) {
    // Zero-filled pages: only the count, the start index and whether the pointer is null decide
    // these results.
    const int pages[2] = {};
    EXPECT_TRUE(ValidWizardStart(pages, 2, 0));
    EXPECT_TRUE(ValidWizardStart(pages, 2, 1));
    // A start equal to the count lies one past the end and is refused; an empty list refuses even
    // index 0.
    EXPECT_FALSE(ValidWizardStart(pages, 2, 2));
    EXPECT_FALSE(ValidWizardStart(pages, 0, 0));
    EXPECT_FALSE(ValidWizardStart(nullptr, 2, 0));
}

TEST(WizardNavigation, ButtonStates) {
    // Each row applies the pages' messages in order to the template's states: "b<bits>" is the
    // button message, "finish" the finish-text message.
    struct Case {
        std::vector<std::string> messages;
        ButtonState back, next, finish;
        unsigned defaultButton;
    } cases[] = {
        {{}, {true, true}, {true, true}, {false, true}, IDC_FRAME_NEXT},
        {{"b0"}, {true, false}, {true, false}, {false, true}, IDC_FRAME_NEXT},
        {{"b1"}, {true, true}, {true, false}, {false, true}, IDC_FRAME_NEXT},
        {{"b2"}, {true, false}, {true, true}, {false, true}, IDC_FRAME_NEXT},
        {{"b3"}, {true, true}, {true, true}, {false, true}, IDC_FRAME_NEXT},
        {{"b0", "finish"}, {false, false}, {false, false}, {true, true}, IDC_FRAME_FINISH},
        {{"finish", "b0"}, {false, false}, {true, false}, {false, true}, IDC_FRAME_FINISH},
        {{"finish", "b3"}, {true, true}, {true, true}, {false, true}, IDC_FRAME_FINISH},
    };
    for (const Case& k : cases) {
        std::string name;
        for (const auto& m : k.messages)
            name += m + " ";
        SCOPED_TRACE(name);
        // The template's states are the empty row's, with Next as the default button.
        ButtonStates s = InitialButtonStates();
        for (const auto& m : k.messages) {
            if (m == "finish")
                ApplyFinishText(&s);
            else
                ApplyWizardButtons(&s, static_cast<unsigned>(m[1] - '0'));
        }
        // Only visibility and enablement are compared, the two fields the rows give.
        auto same = [](ButtonState a, ButtonState b) {
            return a.Visible == b.Visible && a.Enabled == b.Enabled;
        };
        EXPECT_TRUE(same(s.Back, k.back));
        EXPECT_TRUE(same(s.Next, k.next));
        EXPECT_TRUE(same(s.Finish, k.finish));
        EXPECT_EQ(s.DefaultButton, k.defaultButton);
    }
}

} // namespace
