// Guards the expansion of folder variables in a package's default destination: %n% and %n, absent
// and undefined variables, stray percent signs, the reduction of doubled backslashes, and results
// that do not fit a path buffer.
#include <gtest/gtest.h>

#include <string>

#include "header_layout.h"
#include "header_test_support.h"

namespace {

TEST(ExpandFolderVariables, Table) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"%1%\\Vendor\\App", "C:\\Program Files\\Vendor\\App"},
        {"%1\\Vendor", "C:\\Program Files\\Vendor"},
        {"%9%\\App", "\\App"},
        {"%0%\\App", "\\App"},
        {"%2%\\App", "\\App"}, // defined but absent on this machine
        {"100%", "100"},
        {"50%off", "50off"},
        {"%%1%", "C:\\Program Files"}, // the first '%' is dropped, the second starts a variable
        {"%6%\\x", "C:\\TEMP\\x"},     // the variable's own backslash and the text's meet
        {"a\\\\b", "a\\b"},
        {"a\\\\\\b", "a\\\\b"},
        {"a\\\\\\\\b", "a\\\\b"},
        {"\\\\server\\share", "\\server\\share"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[zv::kPathBufferSize];
        EXPECT_TRUE(zv::ExpandFolderVariables(c.text, out, zvtest::TestFolderVariable));
        EXPECT_EQ(std::string(out), c.expected);
    }
}

TEST(ExpandFolderVariables, ResultMustFitAPathBuffer) {
    char out[zv::kPathBufferSize];
    const std::string fits(259, 'a');
    EXPECT_TRUE(zv::ExpandFolderVariables(fits.c_str(), out, zvtest::TestFolderVariable));
    EXPECT_EQ(std::string(out), fits);
    // A variable can push a text of legal length past 259 characters.
    const std::string tooLong = "%1%\\" + std::string(250, 'b');
    EXPECT_FALSE(zv::ExpandFolderVariables(tooLong.c_str(), out, zvtest::TestFolderVariable));
    EXPECT_EQ(std::string(out).size(), 259u);
}

TEST(ExpandFolderVariables, DestinationThatDoesNotFitIsADamagedHeader) {
    zvtest::Parsed p(zvtest::Block::Empty().Text(9, "%1%\\" + std::string(250, 'b')));
    EXPECT_EQ(p.status, 14);
}

} // namespace
