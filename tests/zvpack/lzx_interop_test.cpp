// Guards the LZX encoder against real decoders: for every window size (15 to 21) and a table of inputs
// (text, random, runs, x86-like code, empty, tiny, one frame exactly, one byte over, many frames, over
// 1 MiB, mixes that switch block types mid-folder), the cabinet passes `cabextract -t` and extracts
// byte-identical, and `zvpack extract` gives the same bytes back. Inputs chosen to force each block
// type (verbatim, aligned offset, uncompressed) and the E8 translation show them in the written frames.
#include <gtest/gtest.h>

#include <map>

#include "cab_writer.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

using namespace zvpack;
using zvtest::Quote;
using zvtest::RandomBytes;
using zvtest::RunShell;
using zvtest::TempDir;
using zvtest::TextBytes;

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Runs of one byte and short repeated patterns, of varying lengths.
Bytes Runs(std::size_t n) {
    Bytes v;
    std::uint32_t x = 5;
    while (v.size() < n) {
        x = x * 1103515245u + 12345u;
        const std::size_t len = 1 + (x >> 16) % 700;
        const std::uint8_t b = static_cast<std::uint8_t>(x >> 8);
        for (std::size_t i = 0; i < len && v.size() < n; ++i)
            v.push_back((x >> 30) ? b : static_cast<std::uint8_t>(b + i % 3));
    }
    return v;
}

// x86-like code: a small instruction alphabet with a call (E8 and a displacement) every few bytes,
// the calls going to a few hundred function starts near the caller.
Bytes X86Like(std::size_t n, std::uint32_t seed) {
    static const std::uint8_t ops[] = {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0x50,
                                       0xC3, 0x83, 0xEC, 0x5D, 0x31, 0xC0};
    Bytes v;
    std::uint32_t x = seed;
    while (v.size() + 5 < n) {
        x = x * 1103515245u + 12345u;
        for (unsigned i = (x >> 16) % 12; i > 0; --i)
            v.push_back(ops[(x >> (i + 8)) % sizeof ops]);
        const auto here = static_cast<std::int64_t>(v.size());
        const std::int64_t target =
            std::max<std::int64_t>(0, here / 1024 * 1024 - 8192 + (x >> 8) % 64 * 256);
        const auto rel = static_cast<std::uint32_t>(target - (here + 5));
        v.push_back(0xE8);
        for (int b = 0; b < 32; b += 8)
            v.push_back(static_cast<std::uint8_t>(rel >> b));
    }
    v.resize(n, 0x90);
    return v;
}

// Copies of 16-byte random records: every match offset is a multiple of 16, so the low three offset
// bits are nearly always the same and the aligned-offset tree pays.
Bytes Records(std::size_t n) {
    const Bytes table = RandomBytes(512 * 16, 77);
    Bytes v;
    std::uint32_t x = 9;
    while (v.size() < n) {
        x = x * 1103515245u + 12345u;
        const std::size_t r = (x >> 16) % 512;
        v.insert(v.end(), table.begin() + static_cast<std::ptrdiff_t>(r * 16),
                 table.begin() + static_cast<std::ptrdiff_t>(r * 16 + 16));
    }
    v.resize(n);
    return v;
}

constexpr unsigned kVerbatim = 1 << 1, kAligned = 1 << 2, kUncompressed = 1 << 3;

struct Input {
    const char* name;
    std::vector<Bytes> files;
    unsigned types; // block types that must appear among the frames
    bool e8 = false;
};

std::vector<Input> Inputs() {
    const Bytes text = TextBytes(100000, 1);
    return {
        {"text", {text}, kVerbatim},
        {"random", {RandomBytes(70000, 2)}, kUncompressed},
        {"runs", {Runs(100000)}, kVerbatim},
        {"x86 code", {X86Like(100000, 3)}, kVerbatim, true},
        {"empty file", {{}}, 0},
        {"one byte", {{'A'}}, 0},
        {"three bytes", {{'a', 'b', 'a'}}, 0},
        {"exactly one frame", {TextBytes(32768, 4)}, kVerbatim},
        {"one byte over a frame, random", {RandomBytes(32769, 5)}, kUncompressed},
        {"records", {Records(131072)}, kAligned},
        {"text, random, text, odd random tail",
         {Concat({TextBytes(40000, 6), RandomBytes(40000, 7), TextBytes(40000, 8),
                  RandomBytes(32768 * 4 - 120000 + 3, 9)})},
         kVerbatim | kUncompressed},
        {"over 1 MiB in several files",
         {X86Like(250000, 10), TextBytes(350000, 11), Records(150000), RandomBytes(100000, 12), Runs(100001),
          text},
         kVerbatim | kAligned | kUncompressed,
         true},
    };
}

// The block type each frame starts with (the encoder opens a block at every frame), and the
// translation bit of the folder's header.
struct FrameTypes {
    unsigned types = 0;
    bool e8 = false;
};

FrameTypes ReadFrameTypes(const CabinetSet& set) {
    FrameTypes t;
    const Bytes& cab = set.cabinets[0];
    const CabinetLayout& layout = set.layouts[0];
    for (std::size_t i = 0; i < layout.dataBlocks.size(); ++i) {
        const std::size_t at = layout.dataBlocks[i] + CAB_DATA_HEADER_SIZE + layout.dataReserve;
        std::uint64_t bits = 0;
        for (std::size_t w = 0; w < 3; ++w)
            bits = bits << 16 | static_cast<std::uint64_t>(cab[at + 2 * w] | cab[at + 2 * w + 1] << 8);
        unsigned used = 0;
        auto take = [&](unsigned n) {
            used += n;
            return static_cast<unsigned>((bits >> (48 - used)) & ((1u << n) - 1));
        };
        if (i == 0 && take(1)) {
            t.e8 = true;
            take(16);
            take(16);
        }
        t.types |= 1u << take(3);
    }
    return t;
}

std::string TypeNames(unsigned types) {
    std::string s;
    for (unsigned t = 0; t < 8; ++t)
        if (types & (1u << t))
            s += (t == 1 ? "verbatim " : t == 2 ? "aligned " : t == 3 ? "uncompressed " : "bad ");
    return s;
}

void ExpectFiles(const Input& in, const std::string& dir, const std::string& tool) {
    for (std::size_t f = 0; f < in.files.size(); ++f)
        EXPECT_EQ(zvtest::ReadFile(dir + "/f" + std::to_string(f)), in.files[f]) << tool << ": file " << f;
}

TEST(LzxInterop, EveryWindowAndInputExtractsByteIdentical) {
    if (!zvtest::HaveProgram("cabextract")) GTEST_SKIP() << "cabextract is not installed";
    for (const Input& in : Inputs())
        for (unsigned bits = 15; bits <= 21; ++bits) {
            SCOPED_TRACE(std::string(in.name) + ", lzx:" + std::to_string(bits));
            CabFolderSpec folder;
            folder.compression = CabCompression::Lzx;
            folder.windowBits = bits;
            for (std::size_t f = 0; f < in.files.size(); ++f)
                folder.files.push_back(zvtest::File("f" + std::to_string(f), in.files[f]));
            CabinetSet set;
            std::string error;
            ASSERT_TRUE(WriteCabinetSet({folder}, {}, set, error)) << error;
            ASSERT_EQ(set.cabinets.size(), 1u);

            const FrameTypes frames = ReadFrameTypes(set);
            EXPECT_EQ(frames.types & in.types, in.types) << "written: " << TypeNames(frames.types);
            EXPECT_EQ(frames.types & ~(kVerbatim | kAligned | kUncompressed), 0u);
            EXPECT_EQ(frames.e8, in.e8);

            TempDir dir;
            const std::string cab = dir / "t.cab";
            zvtest::WriteFile(cab, set.cabinets[0]);
            const zvtest::RunResult test = RunShell("cabextract -t " + Quote(cab));
            EXPECT_EQ(test.status, 0) << test.out;
            EXPECT_NE(test.out.find("All done, no errors"), std::string::npos) << test.out;
            const zvtest::RunResult x = RunShell("cabextract -q -d " + Quote(dir / "c") + " " + Quote(cab));
            ASSERT_EQ(x.status, 0) << x.out;
            ExpectFiles(in, dir / "c", "cabextract");

            const zvtest::RunResult z =
                RunShell(Quote(ZVPACK_BINARY) + " extract " + Quote(cab) + " -d " + Quote(dir / "z"));
            EXPECT_EQ(z.status, 0) << z.out;
            ExpectFiles(in, dir / "z", "zvpack extract");
        }
}

// A folder spread over a set of cabinets: a cabinet break cuts the folder short after the file that
// runs on, so its last block there is short and the next folder starts a new stream.
TEST(LzxInterop, SpanningSetExtractsByteIdentical) {
    if (!zvtest::HaveProgram("cabextract")) GTEST_SKIP() << "cabextract is not installed";
    const Input in{"spanning",
                   {Concat({TextBytes(60000, 13), RandomBytes(140000, 14)}), RandomBytes(5000, 15),
                    TextBytes(70000, 16)},
                   0};
    for (unsigned bits : {15u, 21u}) {
        SCOPED_TRACE("lzx:" + std::to_string(bits));
        CabFolderSpec folder;
        folder.compression = CabCompression::Lzx;
        folder.windowBits = bits;
        for (std::size_t f = 0; f < in.files.size(); ++f)
            folder.files.push_back(zvtest::File("f" + std::to_string(f), in.files[f]));
        CabWriterOptions options;
        options.maxCabinetSize = 30000;
        CabinetSet set;
        std::string error;
        ASSERT_TRUE(WriteCabinetSet({folder}, options, set, error)) << error;
        EXPECT_GT(set.cabinets.size(), 2u);
        TempDir dir;
        for (std::size_t i = 0; i < set.cabinets.size(); ++i)
            zvtest::WriteFile(dir / set.names[i], set.cabinets[i]);
        const std::string first = Quote(dir / set.names[0]);
        const zvtest::RunResult test = RunShell("cabextract -t " + first);
        EXPECT_NE(test.out.find("All done, no errors"), std::string::npos) << test.out;
        const zvtest::RunResult x = RunShell("cabextract -q -d " + Quote(dir / "c") + " " + first);
        ASSERT_EQ(x.status, 0) << x.out;
        ExpectFiles(in, dir / "c", "cabextract");
        const zvtest::RunResult z =
            RunShell(Quote(ZVPACK_BINARY) + " extract " + first + " -d " + Quote(dir / "z"));
        EXPECT_EQ(z.status, 0) << z.out;
        ExpectFiles(in, dir / "z", "zvpack extract");
    }
}

} // namespace
