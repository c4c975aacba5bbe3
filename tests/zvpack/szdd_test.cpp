// Guards zvpack's SZDD encoder against Debian's msexpand: every input of the table (empty, short,
// runs that make overlapping matches, text, random bytes, more than the 4 KiB ring, data that wraps
// the ring many times) expands byte-identical, and compresses where it can. Also that our own
// expander, used by zvpack verify, reads what mscompress writes (including matches into the ring's
// initial spaces).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "szdd_codec.h"
#include "test_support.h"

namespace {

using zvtest::Quote;
using zvtest::RunShell;

struct Input {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool compressible;
};

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> Repeat(const std::string& s, std::size_t n) {
    std::vector<std::uint8_t> v;
    while (v.size() < n)
        v.push_back(static_cast<std::uint8_t>(s[v.size() % s.size()]));
    return v;
}

std::vector<Input> Inputs() {
    std::vector<std::uint8_t> allBytes;
    for (int i = 0; i < 512; ++i)
        allBytes.push_back(static_cast<std::uint8_t>(i));
    return {
        {"empty", {}, false},
        {"one byte", Bytes("x"), false},
        {"three bytes", Bytes("abc"), false},
        {"nine bytes, a flag byte's worth and one", Bytes("abcdefghi"), false},
        {"run of one byte", Repeat("a", 10000), true},
        {"run of spaces", Repeat(" ", 300), true},
        {"short period", Repeat("abc", 1000), true},
        {"every byte value twice", allBytes, false},
        {"text over 4 KiB", zvtest::TextBytes(20000, 3), true},
        {"random", zvtest::RandomBytes(5000, 9), false},
        {"text wrapping the ring often", zvtest::TextBytes(200000, 5), true},
        {"random then its own copy 5000 bytes back",
         [] {
             auto v = zvtest::RandomBytes(5000, 4);
             auto again = v;
             v.insert(v.end(), again.begin(), again.end());
             return v;
         }(),
         false},
    };
}

class SzddInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!zvtest::HaveProgram("msexpand") || !zvtest::HaveProgram("mscompress"))
            GTEST_SKIP() << "msexpand/mscompress (Debian mscompress) not installed";
    }
    zvtest::TempDir dir;
};

TEST_F(SzddInterop, MsexpandExpandsOurOutput) {
    for (const Input& input : Inputs()) {
        SCOPED_TRACE(input.name);
        const auto compressed = zvpack::SzddCompress(input.bytes, 't');
        ASSERT_TRUE(zvpack::IsSzdd(compressed));
        if (input.compressible) EXPECT_LT(compressed.size(), input.bytes.size() / 2);
        zvtest::WriteFile(dir / "in.sz", compressed);
        const auto r = RunShell("msexpand < " + Quote(dir / "in.sz") + " > " + Quote(dir / "out"));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(zvtest::ReadFile(dir / "out") == input.bytes);
        // Our own expander agrees.
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(zvpack::SzddExpand(compressed, back));
        EXPECT_TRUE(back == input.bytes);
    }
}

TEST_F(SzddInterop, OurExpanderReadsMscompressOutput) {
    for (const Input& input : Inputs()) {
        // mscompress writes broken data for inputs shorter than 16 bytes (msexpand cannot read it
        // either): the short ones are left out of this direction.
        if (!input.bytes.empty() && input.bytes.size() < 16) continue;
        SCOPED_TRACE(input.name);
        zvtest::WriteFile(dir / "plain.txt", input.bytes);
        const auto r =
            RunShell("cd " + Quote(dir.path().string()) + " && rm -f plain.txt_ && mscompress plain.txt");
        ASSERT_EQ(r.status, 0) << r.out;
        const auto compressed = zvtest::ReadFile(dir / "plain.txt_");
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(zvpack::SzddExpand(compressed, back));
        EXPECT_TRUE(back == input.bytes);
    }
}

TEST(SzddExpand, RefusesDamagedFiles) {
    const auto good = zvpack::SzddCompress(zvtest::TextBytes(3000, 1), 0);
    std::vector<std::uint8_t> out;
    auto cut = good;
    cut.resize(cut.size() - 3); // ends before the stated length is produced
    EXPECT_FALSE(zvpack::SzddExpand(cut, out));
    auto mode = good;
    mode[8] = 'B';
    EXPECT_FALSE(zvpack::SzddExpand(mode, out));
    EXPECT_FALSE(zvpack::SzddExpand(std::vector<std::uint8_t>(good.begin(), good.begin() + 10), out));
}

} // namespace
