// Guards the Quantum encoder against an outside decoder: for window bits 10, 15 and 21, every cabinet (and
// spanning set) our writer makes from a table of inputs (text, noise, runs, empty and tiny files, exactly
// one block, many blocks, more than 1 MiB) passes `cabextract -t`, and `cabextract` and `zvpack extract`
// both give back the bytes put in. Every data block's payload fits the reader's compressed buffer.
#include <gtest/gtest.h>

#include "cab_writer.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

using namespace zvpack;
using zvtest::File;
using zvtest::Quote;
using zvtest::RandomBytes;
using zvtest::RunShell;
using zvtest::TempDir;
using zvtest::TextBytes;
using Bytes = std::vector<std::uint8_t>;

// Upper bound for the payload size field of every data block: one full uncompressed block plus
// 10240 bytes of slack.
constexpr std::size_t kMaxPayload = CAB_MAX_BLOCK_SIZE + 10240;

// Builds n bytes as a series of runs. Each run repeats byte b for 1 + b*97 % 5000 bytes, cut short
// at n, and the next b is b*31+7 modulo 256. For example, b=7 gives a run of 680 sevens, then
// b=224 gives a run of 1729 bytes.
Bytes Runs(std::size_t n) {
    Bytes v;
    for (std::uint8_t b = 0; v.size() < n; b = static_cast<std::uint8_t>(b * 31 + 7))
        v.insert(v.end(), std::min<std::size_t>(n - v.size(), 1 + b * 97u % 5000), b);
    return v;
}

// One row of the table: the files packed into a single Quantum folder, plus an optional cabinet
// size limit.
struct Case {
    const char* name;
    std::vector<CabFileSpec> files;
    std::uint32_t maxCabinetSize = 0; // a set of cabinets when set
};

std::vector<Case> Cases() {
    // The 1200000 bytes of text get 100000 random bytes spliced in at offset 500000, making
    // 1300000 bytes that mix compressible and incompressible data past the 1 MiB mark.
    Bytes big = TextBytes(1200000, 9);
    const Bytes noise = RandomBytes(100000, 10);
    big.insert(big.begin() + 500000, noise.begin(), noise.end());
    return {
        {"text", {File("text.txt", TextBytes(100000, 1))}},
        {"noise", {File("noise.bin", RandomBytes(70000, 2))}},
        {"runs", {File("runs.bin", Runs(150000))}},
        {"empty and tiny", {File("empty.txt", {}), File("one.bin", {0x41}), File("two.bin", {0xFF, 0x00})}},
        {"exactly one block", {File("block.txt", TextBytes(CAB_MAX_BLOCK_SIZE, 3))}},
        {"many blocks, several files",
         {File("a.txt", TextBytes(40000, 4)), File("b.bin", RandomBytes(33000, 5)),
          File("c.bin", Runs(60000)), File("d.txt", TextBytes(100001, 6))}},
        {"more than 1 MiB", {File("big.txt", big)}},
        {"spanning set",
         {File("span.txt", TextBytes(200000, 7)), File("tail.bin", RandomBytes(5000, 8))},
         30000},
    };
}

// Each case is written once for each window size, so eight cases give 24 round trips, each
// labelled by SCOPED_TRACE.
TEST(QuantumInterop, CabextractAndOurReaderGiveBackWhatTheEncoderWrote) {
    if (!zvtest::HaveProgram("cabextract")) GTEST_SKIP() << "cabextract is not installed";
    for (const Case& c : Cases())
        for (unsigned bits : {10u, 15u, 21u}) {
            SCOPED_TRACE(std::string(c.name) + ", quantum:" + std::to_string(bits));
            CabFolderSpec folder;
            folder.compression = CabCompression::Quantum;
            folder.windowBits = bits;
            folder.files = c.files;
            CabWriterOptions options;
            options.maxCabinetSize = c.maxCabinetSize;
            CabinetSet set;
            std::string error;
            // A writer failure ends this test at once, with the writer's message.
            ASSERT_TRUE(WriteCabinetSet({folder}, options, set, error)) << error;
            // A size limit must actually split the output, or the spanning case would test
            // nothing.
            if (c.maxCabinetSize) EXPECT_GT(set.cabinets.size(), 1u);

            TempDir dir;
            // Every cabinet of the set goes into the same folder under the name the writer chose
            // for it.
            for (std::size_t i = 0; i < set.cabinets.size(); ++i) {
                zvtest::WriteFile(dir / set.names[i], set.cabinets[i]);
                // The layouts hold the byte offset of each data block inside its cabinet. The
                // payload size is read there as a little-endian 16-bit field.
                for (std::uint32_t at : set.layouts[i].dataBlocks) {
                    const auto& cab = set.cabinets[i];
                    EXPECT_LE(cabinet_detail::Le16(&cab[at + CAB_DATA_PAYLOAD_SIZE]), kMaxPayload);
                }
            }
            // Both extractors are given only the first cabinet of the set.
            const std::string first = Quote(dir / set.names[0]);
            const zvtest::RunResult t = RunShell("cabextract -t " + first);
            EXPECT_EQ(t.status, 0) << t.out;
            // Exit status alone is not enough, so the test output must also report no errors.
            EXPECT_NE(t.out.find("All done, no errors."), std::string::npos) << t.out;
            const zvtest::RunResult x = RunShell("cabextract -q -d " + Quote(dir / "theirs") + " " + first);
            EXPECT_EQ(x.status, 0) << x.out;
            const zvtest::RunResult z =
                RunShell(Quote(ZVPACK_BINARY) + " extract " + first + " -d " + Quote(dir / "ours"));
            EXPECT_EQ(z.status, 0) << z.out;
            // Each file must come back byte for byte from both extractors, under its own name.
            for (const CabFileSpec& f : c.files) {
                EXPECT_TRUE(zvtest::ReadFile(dir / ("theirs/" + f.name)) == f.data)
                    << "cabextract: " << f.name;
                EXPECT_TRUE(zvtest::ReadFile(dir / ("ours/" + f.name)) == f.data) << "zvpack: " << f.name;
            }
        }
}

} // namespace
