// Guards the LZX codec on hand-built streams: the call translation and its limits, tree passes with
// runs cut at the range end, empty and broken trees, repeated-offset swaps, uncompressed blocks and
// their filler byte across a frame end, the realignment quirk, matches that pass a frame end or wrap
// through the window's mirrored head, slot counts per window size, a folder reset, and the creation
// parameters and sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lzx_decoder.h"
#include "lzx_writer.h"

namespace {

using cabtest::CompleteLengths;
using cabtest::LzxWriter;
using Bytes = std::vector<std::uint8_t>;
using Lengths = std::vector<std::uint8_t>;

long gLive = 0;
void* Allocate(std::uint32_t size) {
    ++gLive;
    return std::malloc(size);
}
void Release(void* p) {
    --gLive;
    std::free(p);
}

struct Codec {
    void* handle = nullptr;
    explicit Codec(unsigned bits) {
        std::uint32_t max = CODEC_MAX_BLOCK, compressed = 0;
        EXPECT_EQ(LzxCreate(&max, {1u << bits, 0}, Allocate, Release, &compressed, &handle), CODEC_OK);
    }
    ~Codec() { LzxDestroy(handle); }
    // Decodes one frame of `size` bytes; empty on failure.
    bool Decode(const Bytes& payload, std::uint32_t size, Bytes* out) {
        Bytes buffer(CODEC_MAX_BLOCK);
        // The reader's compressed buffer holds stale bytes behind the payload: they must not be read.
        Bytes in(payload);
        in.resize(payload.size() + 64, 0x5A);
        std::uint32_t produced = size;
        const CodecResult r = LzxDecompress(handle, in.data(), static_cast<std::uint32_t>(payload.size()),
                                            buffer.data(), &produced);
        out->assign(buffer.begin(), buffer.begin() + produced);
        EXPECT_TRUE(r == CODEC_OK || (r == CODEC_BAD_DATA && produced == 0));
        return r == CODEC_OK;
    }
};

Bytes Str(const char* s) {
    return Bytes(s, s + std::strlen(s));
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A frame holding `data` as one uncompressed block, with the translation header given.
Bytes UncompressedFrame(const Bytes& data, std::uint32_t translation) {
    LzxWriter w(15);
    w.Translation(translation);
    w.Uncompressed(static_cast<std::uint32_t>(data.size()));
    for (auto b : data)
        w.Byte(b);
    return w.EndFrame();
}

TEST(LzxTranslation, OperandsOfCallsBecomeRelativeAgain) {
    // Translation size 500, first frame: a call at offset 100.
    const struct {
        std::int32_t stored, expected;
    } cases[] = {
        {300, 200},  // below the size: made relative to the call
        {600, 600},  // at or above the size: kept
        {-50, 450},  // negative, within the position: plus the size
        {-200, -200} // negative but reaching before the stream's start: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Bytes data(120, 0);
        data[100] = 0xE8;
        std::memcpy(&data[101], &c.stored, 4);
        Codec codec(15);
        Bytes out;
        ASSERT_TRUE(codec.Decode(UncompressedFrame(data, 500), 120, &out));
        std::int32_t v;
        std::memcpy(&v, &out[101], 4);
        EXPECT_EQ(v, c.expected);
    }
}

TEST(LzxTranslation, OnlyCallsThatEndSixBytesBeforeTheFrameEndAreCandidates) {
    const struct {
        std::uint32_t frame, call;
        bool translated;
    } cases[] = {
        {6, 1, false}, // frames of 6 bytes or less are never translated
        {16, 5, true},
        {16, 6, false},
        {11, 0 + 0, false}, // offset 0: the value is made relative to position 0, i.e. kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.call);
        Bytes data(c.frame, 0);
        data[c.call] = 0xE8;
        data[c.call + 1] = 100;
        Codec codec(15);
        Bytes out;
        ASSERT_TRUE(codec.Decode(UncompressedFrame(data, 500), c.frame, &out));
        EXPECT_EQ(out[c.call + 1], c.translated ? 100 - c.call : 100);
    }
}

TEST(LzxTranslation, StopsAfterThe32768thFrameOfAFolder) {
    // One uncompressed block over 32769 frames of 16 bytes, each with a call at offset 1.
    constexpr std::uint32_t kFrames = 32769, kFrame = 16;
    Codec codec(15);
    LzxWriter w(15);
    w.Translation(1u << 30);
    w.Uncompressed(kFrames * kFrame);
    Bytes frame(kFrame, 0);
    frame[1] = 0xE8;
    frame[5] = 0x10; // operand 0x10000000, below the size
    Bytes first = w.EndFrame();
    first.insert(first.end(), frame.begin(), frame.end());
    Bytes out;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(codec.Decode(i == 0 ? first : frame, kFrame, &out)) << i;
        std::uint32_t v;
        std::memcpy(&v, &out[2], 4);
        const std::uint32_t expected = i < 32768 ? 0x10000000u - (i * kFrame + 1) : 0x10000000u;
        if (v != expected) FAIL() << "frame " << i << ": " << std::hex << v;
    }
}

// A verbatim block whose main tree holds `mainSymbols` (complete), an empty length tree, then symbols.
struct Symbol {
    unsigned main;
    std::uint32_t extra = 0;
    unsigned extraBits = 0;
    int length = -1; // a length-tree symbol after a main symbol with length header 7
};
void Verbatim(LzxWriter& w, unsigned bits, std::uint32_t blockLength,
              const std::vector<unsigned>& mainSymbols, const std::vector<Symbol>& symbols,
              const std::vector<unsigned>& lengthSymbols = {}) {
    const Lengths main = CompleteLengths(256 + 8 * LzxWriter::Slots(bits), mainSymbols);
    const Lengths length = lengthSymbols.empty() ? Lengths(249) : CompleteLengths(249, lengthSymbols);
    w.Header(1, blockLength);
    w.Trees(main, length);
    for (const auto& s : symbols) {
        w.Code(main, s.main);
        if (s.length >= 0) w.Code(length, static_cast<unsigned>(s.length));
        if (s.extraBits) w.Bits(s.extra, s.extraBits);
    }
}
constexpr unsigned Match(unsigned slot, unsigned length) {
    return 256 + slot * 8 + (length - 2);
}

TEST(LzxTrees, RunsStopAtTheEndOfTheirRange) {
    // Literals 'a' and 'b' of length 1; every other length zero, through runs: an 18 run of 20 ten
    // symbols before the end of the literal range and a 19 run of 4 two before the end of the length tree.
    using P = LzxWriter::PreSymbol;
    const Lengths pre = LzxWriter::FullPretree();
    auto zeros = [](unsigned n) { // runs of 20 to 51 zeros, then single unchanged (zero) lengths
        std::vector<P> out;
        for (unsigned run; n >= 20; n -= run)
            out.push_back({18, (run = n < 51 ? n : 51) - 20, 5});
        for (; n; --n)
            out.push_back({0});
        return out;
    };
    for (const unsigned q : {0u, 17u}) {
        SCOPED_TRACE(q);
        LzxWriter w(15);
        w.Translation(0);
        w.Header(1, 4);
        std::vector<P> literals = zeros(97);
        literals.push_back({16}); // 'a': 0 - 16 mod 17 = 1
        literals.push_back({16});
        for (const P& p : zeros(147))
            literals.push_back(p);
        literals.push_back({18, 0, 5}); // 20 zeros from symbol 246: only 10 are left
        w.Pass(pre, literals);
        w.Pass(pre, zeros(240));
        std::vector<P> lengths = zeros(247);
        lengths.push_back({19, 0, 1}); // a run of 4 from symbol 247: only 2 are left
        lengths.push_back({q});        // 17 has no meaning as a change
        w.Pass(pre, lengths);
        const Lengths main = CompleteLengths(496, {'a', 'b'});
        for (char c : {'a', 'b', 'b', 'a'})
            w.Code(main, static_cast<unsigned>(c));
        Codec codec(15);
        Bytes out;
        if (q == 0) {
            ASSERT_TRUE(codec.Decode(w.EndFrame(), 4, &out));
            EXPECT_EQ(out, Str("abba"));
        } else {
            EXPECT_FALSE(codec.Decode(w.EndFrame(), 4, &out));
        }
    }
}

TEST(LzxTrees, EmptyTreesAreAcceptedAndBrokenOnesFail) {
    Lengths good = CompleteLengths(496, {'x', Match(0, 9)});
    Lengths overMain = good, incompleteMain(496), overLength(249, 1), empty(496);
    overMain['y'] = 1;
    incompleteMain['x'] = 1;
    const struct {
        const char* name;
        Lengths main, length;
        Bytes expected; // empty: the frame fails
    } cases[] = {
        // A length-7 header with an empty length tree decodes length symbol 0: 7 + 0 + 2 bytes.
        {"empty length tree", good, Lengths(249), Str("xxxxxxxxxx")},
        // An empty main tree decodes symbol 0 (a zero byte) without reading a bit.
        {"empty main tree", empty, Lengths(249), Bytes(10, 0)},
        {"over-subscribed main tree", overMain, Lengths(249), {}},
        {"incomplete main tree", incompleteMain, Lengths(249), {}},
        {"over-subscribed length tree", good, overLength, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LzxWriter w(15);
        w.Translation(0);
        w.Header(1, 10);
        w.Trees(c.main, c.length);
        if (c.main[Match(0, 9)]) {
            w.Code(c.main, 'x');
            w.Code(c.main, Match(0, 9));
        }
        // Symbols of an empty tree take no bits, but each main symbol still wants the read position
        // before the extended end: one more word.
        w.Bits(0, 16);
        Codec codec(15);
        Bytes out;
        EXPECT_EQ(codec.Decode(w.EndFrame(), 10, &out), !c.expected.empty());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(LzxBlocks, AlignedTreeMustBeCompleteOrEmpty) {
    const struct {
        Lengths aligned;
        bool ok;
    } cases[] = {{Lengths(8, 3), true},
                 {Lengths(8, 0), true},
                 {{1, 1, 1, 0, 0, 0, 0, 0}, false},
                 {{1, 0, 0, 0, 0, 0, 0, 0}, false}};
    for (const auto& c : cases) {
        LzxWriter w(15);
        w.Translation(0);
        w.Header(2, 2);
        for (auto l : c.aligned)
            w.Bits(l, 3);
        const Lengths main = CompleteLengths(496, {'o', 'k'});
        w.Trees(main, Lengths(249));
        w.Code(main, 'o');
        w.Code(main, 'k');
        Codec codec(15);
        Bytes out;
        EXPECT_EQ(codec.Decode(w.EndFrame(), 2, &out), c.ok);
    }
}

TEST(LzxBlocks, RepeatedOffsetSlotsSwapWithR0) {
    // R0, R1, R2 = 3, 5, 7 from an uncompressed block, then matches of 2 through slots 1, 2, 0, 1.
    LzxWriter w(15);
    w.Translation(0);
    w.Uncompressed(8, 3, 5, 7);
    for (char c : std::string("ABCDEFGH"))
        w.Byte(static_cast<std::uint8_t>(c));
    Verbatim(w, 15, 8, {Match(0, 2), Match(1, 2), Match(2, 2)},
             {{Match(1, 2)}, {Match(2, 2)}, {Match(0, 2)}, {Match(1, 2)}});
    Codec codec(15);
    Bytes out;
    ASSERT_TRUE(codec.Decode(w.EndFrame(), 16, &out));
    // Slot 1: offset 5, R = 5 3 7. Slot 2: offset 7, R = 7 3 5. Slot 0: offset 7. Slot 1: offset 3.
    EXPECT_EQ(out, Str("ABCDEFGHDEDEFGEF"));
}

TEST(LzxBlocks, OddUncompressedBlockAtAFrameEndLeavesItsFillerInTheNextPayload) {
    LzxWriter w(15);
    w.Translation(0);
    w.Uncompressed(33);
    const Bytes first(33, 'u');
    for (auto b : first)
        w.Byte(b);
    Bytes frame1 = w.EndFrame();
    w.Byte(0xFF); // the filler byte
    w.Uncompressed(4);
    for (char c : std::string("next"))
        w.Byte(static_cast<std::uint8_t>(c));
    Codec codec(15);
    Bytes out;
    ASSERT_TRUE(codec.Decode(frame1, 33, &out));
    EXPECT_EQ(out, first);
    ASSERT_TRUE(codec.Decode(w.EndFrame(), 4, &out));
    EXPECT_EQ(out, Str("next"));
}

TEST(LzxBlocks, UncompressedHeaderOnAWordBoundarySkipsAWholeWord) {
    // A verbatim block of n one-bit literals, with n chosen so that the next header ends on a word
    // boundary; the realignment then skips a whole 16-bit word before R0.
    auto build = [](unsigned n) {
        LzxWriter w(15);
        w.Translation(0);
        std::vector<Symbol> symbols(n, Symbol{'a'});
        Verbatim(w, 15, n, {'a', 'b'}, symbols);
        w.Header(3, 2);
        return w.BitCount();
    };
    const unsigned n = static_cast<unsigned>((16 - build(0) % 16) % 16);
    ASSERT_EQ(build(n) % 16, 0u);
    LzxWriter w(15);
    w.Translation(0);
    Verbatim(w, 15, n, {'a', 'b'}, std::vector<Symbol>(n, Symbol{'a'}));
    w.Uncompressed(2, 1, 1, 1); // writes the whole padding word itself
    w.Byte('o');
    w.Byte('k');
    Codec codec(15);
    Bytes out;
    ASSERT_TRUE(codec.Decode(w.EndFrame(), n + 2, &out));
    EXPECT_EQ(out, Bytes(n, 'a') + Str("ok"));
}

TEST(LzxBlocks, AMatchMayNotPassTheFrameEnd) {
    // The block goes on into the next frame; the frame asks for 10 bytes. 8 literals, then a match.
    for (const unsigned length : {2u, 3u}) {
        LzxWriter w(15);
        w.Translation(0);
        std::vector<Symbol> symbols(8, Symbol{'m'});
        symbols.push_back({Match(0, length)});
        Verbatim(w, 15, 40, {'m', Match(0, length)}, symbols);
        Codec codec(15);
        Bytes out;
        EXPECT_EQ(codec.Decode(w.EndFrame(), 10, &out), length == 2) << length;
    }
}

TEST(LzxBlocks, BadBlockTypesAndShortPayloadsFail) {
    for (unsigned type : {0u, 4u, 5u, 6u, 7u}) {
        LzxWriter w(15);
        w.Translation(0);
        w.Header(type, 4);
        Codec codec(15);
        Bytes out;
        EXPECT_FALSE(codec.Decode(w.EndFrame(), 4, &out)) << type;
    }
    // Cut payloads: inside the trees, and inside R0-R2 of an uncompressed block.
    LzxWriter v(15);
    v.Translation(0);
    Verbatim(v, 15, 2, {'a', 'b'}, {{'a'}, {'b'}});
    const Bytes verbatim = v.EndFrame();
    LzxWriter u(15);
    u.Translation(0);
    u.Uncompressed(2);
    u.Byte('o');
    u.Byte('k');
    const Bytes uncompressed = u.EndFrame();
    const struct {
        const Bytes& payload;
        std::size_t cut;
        bool ok;
    } cases[] = {{verbatim, verbatim.size(), true},
                 {verbatim, 40, false},
                 {uncompressed, uncompressed.size(), true},
                 {uncompressed, 8, false}};
    for (const auto& c : cases) {
        Codec codec(15);
        Bytes out;
        EXPECT_EQ(codec.Decode(Bytes(c.payload.begin(), c.payload.begin() + c.cut), 2, &out), c.ok) << c.cut;
    }
}

TEST(LzxWindow, MatchesWrapThroughTheMirroredHead) {
    // A first frame fills the whole 2^15 window; in the second (at position 0 again) a match at
    // position 3 copies from 5 back (two bytes of the old lap, then this lap's), and one at position
    // 1000 (on the fast path) copies from 1004 back, reading through the window end into the head.
    constexpr std::uint32_t kWindow = 1u << 15;
    Bytes lap(kWindow);
    for (std::uint32_t i = 0; i < kWindow; ++i)
        lap[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    LzxWriter w(15);
    w.Translation(0);
    w.Uncompressed(kWindow);
    for (auto b : lap)
        w.Byte(b);
    Codec codec(15);
    Bytes out;
    ASSERT_TRUE(codec.Decode(w.EndFrame(), kWindow, &out));

    // Offset 5: slot 5 (offsets 4 and 5), extra bit 1. Offset 1004: slot 19 (766 + 8 extra bits).
    // Length 10: header 7 and length symbol 1.
    std::vector<Symbol> symbols = {{'a'}, {'b'}, {'c'}, {Match(5, 9), 1, 1, 1}};
    while (symbols.size() < 3 + 1 + 987)
        symbols.push_back({'x'});
    symbols.push_back({Match(19, 9), 1004 - 766, 8, 1});
    for (int i = 0; i < 300; ++i)
        symbols.push_back({'y'});
    const std::uint32_t total = 3 + 10 + 987 + 10 + 300;
    Verbatim(w, 15, total, {'a', 'b', 'c', 'x', 'y', Match(5, 9), Match(19, 9)}, symbols, {0, 1});
    ASSERT_TRUE(codec.Decode(w.EndFrame(), total, &out));

    Bytes window = lap;
    std::uint32_t at = 0;
    auto put = [&](std::uint8_t b) { window[at++ % kWindow] = b; };
    auto copy = [&](std::uint32_t offset) {
        for (int i = 0; i < 10; ++i)
            put(window[(at - offset) % kWindow]);
    };
    for (char c : std::string("abc"))
        put(static_cast<std::uint8_t>(c));
    copy(5);
    while (at < 1000)
        put('x');
    copy(1004);
    while (at < total)
        put('y');
    EXPECT_EQ(out, Bytes(window.begin(), window.begin() + total));
}

TEST(LzxWindow, SlotCountsFollowTheWindowSize) {
    // The last main symbol of each window (slot N - 1, length header 0) between two literals. A decoder
    // that counts another N reads the trees' second pass over another range and fails or differs.
    for (unsigned bits = 15; bits <= 21; ++bits) {
        SCOPED_TRACE(bits);
        const unsigned slots = LzxWriter::Slots(bits);
        const unsigned last = Match(slots - 1, 2);
        const unsigned extraBits = slots - 1 >= 36 ? 17 : (slots - 1) / 2 - 1;
        LzxWriter w(bits);
        w.Translation(0);
        Verbatim(w, bits, 4, {'z', last}, {{'z'}, {last, 0, extraBits}, {'z'}});
        Codec codec(bits);
        Bytes out;
        ASSERT_TRUE(codec.Decode(w.EndFrame(), 4, &out));
        EXPECT_EQ(out, Str("z") + Bytes(2, 0) + Str("z"));
    }
}

TEST(LzxCodec, ResetStartsAFolderAfresh) {
    // The first folder ends with R0 = 2; the second folder's first match must use R0 = 1, and its
    // first header carries the translation bit again.
    Codec codec(15);
    Bytes out;
    for (int folder = 0; folder < 2; ++folder) {
        LzxWriter w(15);
        w.Translation(folder == 0 ? 1000 : 0);
        // Slot 4 with extra bit 0: offset 2.
        Verbatim(w, 15, 8, {'p', 'q', Match(0, 2), Match(4, 2)},
                 {{'p'}, {Match(0, 2)}, {'q'}, {Match(4, 2), 0, 1}, {Match(0, 2)}});
        ASSERT_TRUE(codec.Decode(w.EndFrame(), 8, &out)) << folder;
        EXPECT_EQ(out, Str("pppqpqpq")) << folder;
        EXPECT_EQ(LzxReset(codec.handle), CODEC_OK);
    }
}

TEST(LzxCodec, CreationParametersAndSizes) {
    const struct {
        std::uint32_t window;
        CodecResult query, create;
    } cases[] = {
        {1u << 14, CODEC_BAD_PARAMETER, CODEC_BAD_PARAMETER},
        {1u << 15, CODEC_OK, CODEC_OK},
        {1u << 21, CODEC_OK, CODEC_OK},
        {1u << 22, CODEC_BAD_PARAMETER, CODEC_BAD_PARAMETER},
        {3u << 15, CODEC_OK, CODEC_NO_MEMORY},
        {0, CODEC_OK, CODEC_NO_MEMORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::uint32_t max = CODEC_MAX_BLOCK, compressed = 0;
        EXPECT_EQ(LzxCreate(&max, {c.window, 0}, nullptr, nullptr, &compressed, nullptr), c.query);
        if (c.query == CODEC_OK) {
            EXPECT_EQ(max, CODEC_MAX_BLOCK);
            EXPECT_EQ(compressed, CODEC_MAX_BLOCK + 6144);
        }
        void* handle = &max;
        EXPECT_EQ(LzxCreate(&max, {c.window, 0}, Allocate, Release, &compressed, &handle), c.create);
        if (c.create == CODEC_OK) {
            EXPECT_NE(handle, nullptr);
            EXPECT_EQ(LzxDestroy(handle), CODEC_OK);
        }
    }
    EXPECT_EQ(gLive, 0);

    Codec codec(15);
    std::uint32_t size = CODEC_MAX_BLOCK + 1;
    Bytes out(CODEC_MAX_BLOCK + 1), in(16);
    EXPECT_EQ(LzxDecompress(codec.handle, in.data(), 16, out.data(), &size), CODEC_BAD_SIZE);
    std::uint32_t notLzx = 0x4349444D; // "MDIC"
    EXPECT_EQ(LzxDecompress(&notLzx, in.data(), 16, out.data(), &size), CODEC_BAD_HANDLE);
    EXPECT_EQ(LzxReset(&notLzx), CODEC_BAD_HANDLE);
    EXPECT_EQ(LzxDestroy(&notLzx), CODEC_BAD_HANDLE);
}

} // namespace
