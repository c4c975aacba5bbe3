// Guards FillText, the formatter of texts a language file may supply: every conversion takes the
// next given text as it stands, a conversion beyond them writes nothing, "%%" is one percent sign,
// and the output is cut to its buffer (exactly sized here, so that ASan sees any write past it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fill_text.h"

namespace {

std::string Fill(const char* format, std::vector<const char*> arguments, std::uint32_t size = 64) {
    std::vector<char> output(size, '#');
    FillText(output.data(), size, format, arguments.data(), static_cast<unsigned>(arguments.size()));
    return std::string(output.data());
}

TEST(FillText, Conversions) {
    const struct {
        const char* format;
        std::vector<const char*> arguments;
        const char* result;
    } cases[] = {
        {"no conversion", {}, "no conversion"},
        {"", {"unused"}, ""},
        {"Unpacking %s...", {"a.txt"}, "Unpacking a.txt..."},
        {"%s - %s", {"Title", "Setup"}, "Title - Setup"},
        {"100%%", {}, "100%"},
        {"%%s", {"x"}, "%s"},
        // Flags, width and precision are passed over; the text is written as it stands.
        {"free up %.2f %s", {"1.50", "MB"}, "free up 1.50 MB"},
        {"[%-10s]", {"left"}, "[left]"},
        {"%d files", {"12"}, "12 files"},
        {"%lu %hs", {"a", "b"}, "a b"},
        // A conversion beyond the given texts writes nothing: a language file cannot make the program
        // read an argument it was not given.
        {"a%sb%sc", {"X"}, "aXbc"},
        {"%s %s %s %s", {}, "   "},
        // A lone percent sign at the end stops at the terminator.
        {"100%", {}, "100"},
        {"width%-", {}, "width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Fill(c.format, c.arguments), c.result);
    }
}

TEST(FillText, CutToTheBuffer) {
    const struct {
        const char* format;
        std::vector<const char*> arguments;
        std::uint32_t size;
        const char* result;
    } cases[] = {
        {"hello world", {}, 6, "hello"},
        {"%s", {"a long argument"}, 7, "a long"},
        {"ab%s", {"cdef"}, 5, "abcd"},
        {"100%%", {}, 4, "100"},
        {"text", {}, 1, ""},
        {"text", {}, 5, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " in " + std::to_string(c.size));
        EXPECT_EQ(Fill(c.format, c.arguments, c.size), c.result);
    }
}

TEST(FillText, SizeZeroWritesNothing) {
    char output[4] = {'#', '#', '#', 0};
    FillText(output, 0, "text", nullptr, 0);
    EXPECT_STREQ(output, "###");
}

} // namespace
