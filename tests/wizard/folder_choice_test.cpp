// Guards the destination pages' folder check apart from the file system: the text the attribute
// query is made for (white space trimmed, drive letters turned into their root, the 259-character
// cut, the caller's text untouched) and the four classes the answer gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "folder_choice.h"

namespace {

using namespace zv;

TEST(FolderChoice, QueryPath) {
    const struct {
        const char* text;
        const char* query;
        bool driveRoot;
    } cases[] = {
        {"C:", "C:\\.", true},
        {"C:\\", "C:\\.", true},
        {"q:", "q:\\.", true},
        {" \tC:\\ \r\n", "C:\\.", true}, // blanks around a drive root
        {"C:x", "C:x\\.", true},         // two or three characters with a colon second
        {"C:/", "C:/\\.", true},         // a forward slash is not the backslash looked for
        {"C:\\a", "C:\\a", false},       // four characters: a folder, not a root
        {"C", "C", false},
        {":C", ":C", false},
        {"\\\\server\\share", "\\\\server\\share", false},
        {"  C:\\Program Files\\App  ", "C:\\Program Files\\App", false}, // inner blanks stay
        {"C:\\Out\\", "C:\\Out\\", false},                               // a final backslash stays
        {"C:/a/b", "C:/a/b", false},
        {"CON", "CON", false},
        {"", "", false},
        {"   ", "", false},
        {"\x82\xa0:", "\x82\xa0:", false}, // a double-byte character first: three bytes, ':' third
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char query[kPathBufferSize];
        std::memset(query, 'x', sizeof query);
        EXPECT_EQ(FolderQueryPath(c.text, query), c.driveRoot);
        EXPECT_STREQ(query, c.query);
    }
}

// The caller's text stays as typed; a text longer than a path buffer is cut at 259 characters before
// the blanks are trimmed, and the query never runs past its buffer.
TEST(FolderChoice, QueryPathKeepsTextAndCutsAtTheBuffer) {
    const std::string typed = "  C:\\" + std::string(300, 'a') + "  ";
    const std::string before = typed;
    char query[kPathBufferSize + 1];
    query[kPathBufferSize] = '#';
    EXPECT_FALSE(FolderQueryPath(typed.c_str(), query));
    EXPECT_EQ(typed, before);
    EXPECT_EQ(std::string(query), "C:\\" + std::string(kPathBufferSize - 1 - 5, 'a'));
    EXPECT_EQ(query[kPathBufferSize], '#');

    // Blanks that fall beyond the cut do not count; blanks at the cut are trimmed.
    const std::string padded = "C:\\d" + std::string(kPathBufferSize - 1 - 4, ' ') + "tail";
    EXPECT_FALSE(FolderQueryPath(padded.c_str(), query));
    EXPECT_STREQ(query, "C:\\d");
}

TEST(FolderChoice, Classes) {
    EXPECT_EQ(FolderClassOf(false, true), FOLDER_CLASS_EXISTS);
    EXPECT_EQ(FolderClassOf(true, true), FOLDER_CLASS_DRIVE_ROOT);
    EXPECT_EQ(FolderClassOf(true, false), FOLDER_CLASS_NO_DRIVE);
    EXPECT_EQ(FolderClassOf(false, false), FOLDER_CLASS_MISSING);
}

} // namespace
