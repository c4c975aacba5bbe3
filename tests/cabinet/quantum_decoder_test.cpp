// Guards the Quantum decoder: the size of each position model for the smallest and largest windows, the
// models' halving and reordering schedule, the ends of the length slots, the failure rules (a match
// longer than the bytes still wanted, a payload that ends before the last bit the decoder takes, even
// for a zero-size block), matches that reach into earlier blocks of the folder and the restart of the
// folder position at a reset, the window bits it refuses, and whole Quantum folders through the reader.
// Streams are made with zvpack's Quantum coder, symbol by symbol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cab_writer.h"
#include "quantum_coder.h"
#include "quantum_decoder.h"
#include "reader_harness.h"
#include "test_data.h"

namespace {

namespace q = zvpack::quantum;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kWindowFill = 0xA5;
constexpr std::uint8_t kUntouched = 0xEE;

void* Allocate(std::uint32_t size) {
    void* p = std::malloc(size);
    std::memset(p, kWindowFill, size);
    return p;
}
void Release(void* p) {
    std::free(p);
}

// One live codec, destroyed at the end of the test.
class Codec {
  public:
    explicit Codec(unsigned bits) {
        std::uint32_t max = CODEC_MAX_BLOCK, compressed = 0;
        EXPECT_EQ(QuantumCreate(&max, {bits, 1}, Allocate, Release, &compressed, &handle_), CODEC_OK);
    }
    ~Codec() { EXPECT_EQ(QuantumDestroy(handle_), CODEC_OK); }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    // Decodes `size` bytes into a buffer of exactly that size, prefilled with kUntouched.
    CodecResult Decode(const Bytes& payload, std::uint32_t size, Bytes* out = nullptr) {
        Bytes buffer(size, kUntouched);
        std::uint32_t n = size;
        const CodecResult r = QuantumDecompress(
            handle_, payload.data(), static_cast<std::uint32_t>(payload.size()), buffer.data(), &n);
        EXPECT_EQ(n, size) << "the requested size is never written back";
        if (out) *out = buffer;
        return r;
    }
    void* handle() const { return handle_; }

  private:
    void* handle_ = nullptr;
};

// What the decoder should produce: literals and matches played on a window that starts filled with
// kWindowFill, as the decoder's does.
struct Expected {
    explicit Expected(unsigned bits) : window(std::size_t{1} << bits, kWindowFill) {}
    void Literal(std::uint8_t b) {
        window[position++ & (window.size() - 1)] = b;
        out.push_back(b);
    }
    void Match(unsigned length, std::uint32_t distance) {
        for (unsigned i = 0; i < length; ++i)
            Literal(window[(position - distance) & (window.size() - 1)]);
    }
    Bytes window;
    std::uint32_t position = 0;
    Bytes out;
};

// A block writer and the expected output, fed the same symbols.
struct Stream {
    explicit Stream(q::Models& models, Expected& expected) : w(models), e(expected) {}
    Stream& Literal(std::uint8_t b) {
        w.Literal(b);
        e.Literal(b);
        return *this;
    }
    Stream& Literals(const std::string& text) {
        for (char c : text)
            Literal(static_cast<std::uint8_t>(c));
        return *this;
    }
    Stream& Match(unsigned length, std::uint32_t distance) {
        w.Match(length, distance);
        e.Match(length, distance);
        return *this;
    }
    Bytes Finish() { return w.Block().Finish(); }
    q::SymbolWriter w;
    Expected& e;
};

TEST(QuantumDecoder, PositionModelsHaveTheSlotsTheirWindowAndLengthAllow) {
    struct Case {
        unsigned bits;
        std::uint32_t sizes[3]; // length-3, length-4 and coded-length matches
    };
    for (const Case& c : {Case{10, {20, 20, 20}}, Case{21, {24, 36, 42}}}) {
        SCOPED_TRACE(c.bits);
        std::uint32_t sizes[3];
        QuantumPositionModelSizes(c.bits, sizes);
        EXPECT_EQ(std::vector<std::uint32_t>(sizes, sizes + 3),
                  std::vector<std::uint32_t>(c.sizes, c.sizes + 3));

        // Every slot of each model, each match followed by a literal: a decoder whose model had one
        // symbol more or less would split the interval differently and lose the stream.
        q::Models models(c.bits);
        Expected e(c.bits);
        Stream s(models, e);
        const unsigned lengths[3] = {3, 4, 5};
        for (unsigned m = 0; m < 3; ++m)
            for (unsigned slot = 0; slot < c.sizes[m]; ++slot) {
                const std::uint32_t top = q::PositionBase(slot) + (1u << q::PositionExtra(slot));
                s.Match(lengths[m], top).Literal(static_cast<std::uint8_t>('a' + slot % 26));
            }
        const Bytes payload = s.Finish();
        Codec codec(c.bits);
        Bytes out;
        ASSERT_EQ(codec.Decode(payload, static_cast<std::uint32_t>(e.out.size()), &out), CODEC_OK);
        EXPECT_EQ(out, e.out);
    }
}

// Counts model updates (the total drops) while one symbol is used again and again, until it is first.
unsigned UpdatesUntilFirst(q::Model& m, unsigned symbol, unsigned& updates) {
    while (m.SymbolAt(0) != symbol) {
        const unsigned before = m.Cumulative(0);
        m.Use(m.IndexOf(symbol));
        if (m.Cumulative(0) < before) ++updates;
    }
    return updates;
}

TEST(QuantumDecoder, ModelsReorderAtTheFourthUpdateAndThenEveryFifty) {
    // The coder's model: only a reordering moves a symbol, so the symbol used always reaches the front
    // at the update that reorders.
    q::Model m;
    m.Init(7);
    unsigned updates = 0;
    EXPECT_EQ(UpdatesUntilFirst(m, 6, updates), 4u);
    EXPECT_EQ(UpdatesUntilFirst(m, 5, updates), 54u);

    // The decoder follows the same schedule: one literal model driven through both reorderings by a
    // block of '?' (symbol 63) turning into '>' (symbol 62) decodes only if its entries move when the
    // coder's do.
    q::Models models(21);
    Expected e(21);
    Stream s(models, e);
    std::uint32_t x = 1;
    for (unsigned i = 0; i < 30000; ++i) {
        x = x * 1103515245u + 12345u;
        const bool rare = (x >> 16) % 8 == 0;
        s.Literal((i < 6000) != rare ? '?' : '>');
    }
    Codec codec(21);
    Bytes out;
    ASSERT_EQ(codec.Decode(s.Finish(), 30000, &out), CODEC_OK);
    EXPECT_EQ(out, e.out);
}

TEST(QuantumDecoder, LengthSlotsReachFiveTo259) {
    EXPECT_EQ(QuantumLengthSlotBase(0), 5u);
    EXPECT_EQ(QuantumLengthSlotBase(26), 259u) << "slot 26 has no extra bits";
    q::Models models(15);
    Expected e(15);
    Stream s(models, e);
    s.Literals("ab");
    for (unsigned length : {5u, 6u, 10u, 11u, 12u, 13u, 100u, 226u, 227u, 258u, 259u})
        s.Match(length, 2).Literal('c');
    Codec codec(15);
    Bytes out;
    ASSERT_EQ(codec.Decode(s.Finish(), static_cast<std::uint32_t>(e.out.size()), &out), CODEC_OK);
    EXPECT_EQ(out, e.out);
}

TEST(QuantumDecoder, AMatchLongerThanTheBytesStillWantedFailsAndOutputsNothingOfIt) {
    struct Case {
        unsigned length;
        CodecResult result;
    };
    for (const Case& c : {Case{3, CODEC_OK}, Case{4, CODEC_BAD_DATA}}) {
        SCOPED_TRACE(c.length);
        q::Models models(15);
        Expected e(15);
        const Bytes payload = Stream(models, e).Literals("abcd").Match(c.length, 4).Finish();
        Codec codec(15);
        Bytes out;
        EXPECT_EQ(codec.Decode(payload, 7, &out), c.result);
        const Bytes expected = c.result == CODEC_OK
                                   ? Bytes{'a', 'b', 'c', 'd', 'a', 'b', 'c'}
                                   : Bytes{'a', 'b', 'c', 'd', kUntouched, kUntouched, kUntouched};
        EXPECT_EQ(out, expected);
    }
}

TEST(QuantumDecoder, APayloadShortOfTheLastBitTheDecoderTakesFails) {
    // Blocks of text with matches and raw bits, among them one whose bit count is 1 past a whole byte,
    // so that the payload without its last byte is exactly one bit short.
    bool oneBitShort = false;
    for (std::size_t n = 1; n < 400 || !oneBitShort; ++n) {
        ASSERT_LT(n, 5000u) << "no block ended one bit into a byte";
        q::Models models(10);
        const Bytes text = cabtest::TextLike(n, 3);
        Expected e(10);
        Stream s(models, e);
        for (std::size_t i = 0; i < n; ++i) {
            if (i >= 8 && i + 6 <= n && i % 9 == 0) {
                s.Match(6, 8);
                i += 5;
            } else {
                s.Literal(text[i]);
            }
        }
        Bytes payload = s.Finish();
        const std::size_t bits = s.w.Block().BitCount();
        if (n >= 400 && bits % 8 != 1) continue;
        oneBitShort |= bits % 8 == 1;
        SCOPED_TRACE(n);
        const auto size = static_cast<std::uint32_t>(e.out.size());
        {
            Codec codec(10);
            ASSERT_EQ(codec.Decode(payload, size), CODEC_OK);
        }
        payload.pop_back();
        Codec codec(10);
        EXPECT_EQ(codec.Decode(payload, size), CODEC_BAD_DATA) << bits << " bits";
    }
}

TEST(QuantumDecoder, AZeroSizeBlockStillLoadsSixteenBits) {
    struct Case {
        Bytes payload;
        CodecResult result;
    };
    for (const Case& c : {Case{{}, CODEC_BAD_DATA}, Case{{0}, CODEC_BAD_DATA}, Case{{0, 0}, CODEC_OK}}) {
        SCOPED_TRACE(c.payload.size());
        Codec codec(10);
        EXPECT_EQ(codec.Decode(c.payload, 0), c.result);
    }
    q::Models models(10);
    Expected e(10);
    EXPECT_EQ(Stream(models, e).Finish().size(), 2u) << "the coder writes those two bytes";
}

TEST(QuantumDecoder, MatchesReachBackAcrossBlocksAndTheFolderPositionRestartsAtAReset) {
    constexpr unsigned kBits = 10;
    Codec codec(kBits);
    Bytes out;
    // Folder 1: 1000 distinct-looking bytes, then a block of matches into them.
    q::Models models(kBits);
    Expected e(kBits);
    Stream first(models, e);
    for (unsigned i = 0; i < 1000; ++i)
        first.Literal(static_cast<std::uint8_t>(i * 7 + i / 256));
    ASSERT_EQ(codec.Decode(first.Finish(), 1000), CODEC_OK);
    Stream second(models, e);
    second.Match(259, 1000).Match(3, 997).Match(4, 777).Literal('x');
    ASSERT_EQ(codec.Decode(second.Finish(), 267, &out), CODEC_OK);
    EXPECT_EQ(out, Bytes(e.out.begin() + 1000, e.out.end()));

    // Folder 2: fresh models, and position 0 again, so distance 27 reads window bytes 997 to 999, which
    // still hold folder 1's bytes 997 to 999 (its 1267 bytes overwrote only the window's first 243).
    ASSERT_EQ(QuantumReset(codec.handle()), CODEC_OK);
    q::Models fresh(kBits);
    Expected again(kBits);
    again.window = e.window;
    const Bytes payload = Stream(fresh, again).Match(3, 27).Literals("yz").Finish();
    ASSERT_EQ(codec.Decode(payload, 5, &out), CODEC_OK);
    EXPECT_EQ(out, again.out);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), Bytes(e.window.end() - 27, e.window.end() - 24));
}

TEST(QuantumDecoder, RefusesWindowBitsOutside10To21BadHandlesAndOversizedRequests) {
    for (std::uint32_t bits : {0u, 9u, 22u, 31u}) {
        SCOPED_TRACE(bits);
        std::uint32_t max = CODEC_MAX_BLOCK, compressed = 0;
        void* handle = nullptr;
        EXPECT_EQ(QuantumCreate(&max, {bits, 1}, nullptr, nullptr, &compressed, nullptr),
                  CODEC_BAD_PARAMETER);
        EXPECT_EQ(QuantumCreate(&max, {bits, 1}, Allocate, Release, &compressed, &handle),
                  CODEC_BAD_PARAMETER);
        EXPECT_EQ(handle, nullptr);
    }
    std::uint32_t max = 0, compressed = 0;
    EXPECT_EQ(QuantumCreate(&max, {10, 1}, nullptr, nullptr, &compressed, nullptr), CODEC_OK);
    EXPECT_EQ(max, CODEC_MAX_BLOCK);
    EXPECT_EQ(compressed, CODEC_MAX_BLOCK + QUANTUM_PAYLOAD_SLACK);

    Codec codec(21);
    const Bytes payload(100, 0);
    std::uint32_t size = CODEC_MAX_BLOCK + 1;
    Bytes out(size);
    EXPECT_EQ(QuantumDecompress(codec.handle(), payload.data(), 100, out.data(), &size), CODEC_BAD_SIZE);
    std::uint32_t notACodec[8] = {0x4349444D}; // "MDIC"
    size = 10;
    EXPECT_EQ(QuantumDecompress(notACodec, payload.data(), 100, out.data(), &size), CODEC_BAD_HANDLE);
    EXPECT_EQ(QuantumReset(notACodec), CODEC_BAD_HANDLE);
    EXPECT_EQ(QuantumDestroy(notACodec), CODEC_BAD_HANDLE);
}

// Through the reader: folders that share one Quantum word reset the codec, a folder with other window
// bits replaces it, and window bits the codec refuses are reader error 7.
class QuantumReader : public ::testing::Test {
  protected:
    void SetUp() override { cabtest::Harness::Get().Reset(); }
    void TearDown() override {
        EXPECT_EQ(cabtest::Harness::Get().OpenHandles(), 0u);
        EXPECT_EQ(cabtest::Harness::Get().liveAllocations, 0);
    }
    static zvpack::CabFolderSpec Folder(unsigned bits, std::vector<zvpack::CabFileSpec> files) {
        zvpack::CabFolderSpec f;
        f.compression = zvpack::CabCompression::Quantum;
        f.windowBits = bits;
        f.files = std::move(files);
        return f;
    }
    static zvpack::CabFileSpec File(std::string name, Bytes data) {
        zvpack::CabFileSpec f;
        f.name = std::move(name);
        f.data = std::move(data);
        return f;
    }
    static void Put(const std::vector<zvpack::CabFolderSpec>& folders) {
        zvpack::CabinetSet set;
        std::string error;
        ASSERT_TRUE(zvpack::WriteCabinetSet(folders, {}, set, error)) << error;
        ASSERT_EQ(set.cabinets.size(), 1u);
        cabtest::Harness::Get().files["cab\\test.cab"] = set.cabinets[0];
    }
};

TEST_F(QuantumReader, ExtractsFoldersThatResetAndReplaceTheCodec) {
    const std::vector<zvpack::CabFolderSpec> folders = {
        Folder(21, {File("a.txt", cabtest::TextLike(70000, 1)), File("b.bin", cabtest::Noise(3000, 2))}),
        Folder(21, {File("c.txt", cabtest::TextLike(40000, 3))}),
        Folder(10, {File("d.txt", cabtest::TextLike(5000, 4))}),
        Folder(10, {File("e.txt", cabtest::TextLike(33000, 5))}),
    };
    Put(folders);
    const auto result = cabtest::CopyOnce("test.cab");
    ASSERT_TRUE(result.ok) << result.error.code;
    for (const auto& folder : folders)
        for (const auto& f : folder.files)
            EXPECT_TRUE(cabtest::Harness::Get().extracted[f.name] == f.data) << f.name;
}

TEST_F(QuantumReader, WindowBitsThatTheCodecRefusesAreDecodeErrors) {
    for (std::uint16_t bits : {9, 22}) {
        SCOPED_TRACE(bits);
        cabtest::Harness::Get().Reset();
        auto folder = Folder(10, {File("a.txt", cabtest::TextLike(100, 1))});
        folder.typeWord = static_cast<std::uint16_t>(CODEC_METHOD_QUANTUM | bits << 8);
        Put({folder});
        const auto result = cabtest::CopyOnce("test.cab");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.code, CAB_ERR_DECODE);
    }
}

} // namespace
