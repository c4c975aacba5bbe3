// Guards the MSZIP codec: blocks made by zlib decode to their bytes (zlib is the reference), a block may
// copy from the previous block through the wrap of the shared buffer, and hand-built streams that are
// invalid, or that overflow the decoder's table stores although RFC 1951 allows them, are refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "deflate_writer.h"
#include "mszip_decoder.h"
#include "test_data.h"

namespace {

using cabtest::BitWriter;
using cabtest::HuffmanCode;
using cabtest::Noise;
using cabtest::SymbolWriter;
using cabtest::TextLike;
using Bytes = std::vector<std::uint8_t>;

long gLive = 0;
long gFailAt = -1;
void* Allocate(std::uint32_t size) {
    if (gFailAt-- == 0) return nullptr;
    ++gLive;
    return std::malloc(size);
}
void Release(void* p) {
    --gLive;
    std::free(p);
}

// One codec and its history buffer, as the reader would hold them.
struct Codec {
    void* handle = nullptr;
    Bytes buffer = Bytes(CODEC_MAX_BLOCK);
    Codec() {
        std::uint32_t max = CODEC_MAX_BLOCK, compressed = 0;
        EXPECT_EQ(MszipCreate(&max, Allocate, Release, &compressed, &handle), CODEC_OK);
    }
    ~Codec() { MszipDestroy(handle); }
    CodecResult Decode(const Bytes& payload, std::uint32_t* size) {
        return MszipDecompress(handle, payload.data(), static_cast<std::uint32_t>(payload.size()),
                               buffer.data(), size);
    }
    Bytes Output(std::uint32_t size) const { return Bytes(buffer.begin(), buffer.begin() + size); }
};

Bytes WithSignature(const Bytes& deflate) {
    Bytes p = {'C', 'K'};
    p.insert(p.end(), deflate.begin(), deflate.end());
    return p;
}

// A block as MSZIP writers make it: a complete raw deflate stream that may refer to the previous block.
Bytes ZlibBlock(const Bytes& data, const Bytes& previous, int level, int strategy) {
    z_stream z = {};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    if (!previous.empty()) deflateSetDictionary(&z, previous.data(), static_cast<uInt>(previous.size()));
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return WithSignature(out);
}

// zlib's verdict on a payload: whether it inflates as a complete raw deflate stream.
bool ZlibAccepts(const Bytes& payload) {
    z_stream z = {};
    inflateInit2(&z, -15);
    Bytes out(CODEC_MAX_BLOCK);
    z.next_in = const_cast<Bytef*>(payload.data() + 2);
    z.avail_in = static_cast<uInt>(payload.size() - 2);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

TEST(MszipCodec, DecodesChainedZlibBlocksOfEveryKind) {
    struct Setting {
        const char* name;
        int level, strategy;
    } settings[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
                    {"fast", 1, Z_DEFAULT_STRATEGY},
                    {"default", 6, Z_DEFAULT_STRATEGY},
                    {"best", 9, Z_DEFAULT_STRATEGY},
                    {"fixed", 6, Z_FIXED},
                    {"huffman only", 6, Z_HUFFMAN_ONLY},
                    {"rle", 6, Z_RLE}};
    Bytes data = TextLike(100000, 1);
    const Bytes noise = Noise(40000, 2);
    data.insert(data.end(), noise.begin(), noise.end());
    data.insert(data.end(), 50000, 'z');
    const Bytes tail = TextLike(1234, 3);
    data.insert(data.end(), tail.begin(), tail.end());

    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        Codec codec;
        Bytes previous;
        for (std::size_t at = 0; at < data.size(); at += CODEC_MAX_BLOCK) {
            const Bytes block(data.begin() + at, data.begin() + std::min(data.size(), at + CODEC_MAX_BLOCK));
            std::uint32_t size = CODEC_MAX_BLOCK;
            ASSERT_EQ(codec.Decode(ZlibBlock(block, previous, s.level, s.strategy), &size), CODEC_OK) << at;
            ASSERT_EQ(codec.Output(size), block) << at;
            previous = block;
        }
    }
}

// Streams built bit by bit, with what the codec must answer.
struct StreamCase {
    const char* name;
    Bytes payload;
    CodecResult result;
    std::uint32_t produced = 0;
    bool zlibAccepts = false; // the deflate part, for the cases that differ only by this decoder's limits
};

Bytes Stream(const std::function<void(BitWriter&)>& write) {
    BitWriter w;
    write(w);
    return WithSignature(w.bytes());
}

// A stored block header: LEN and NLEN after the 3 header bits and padding.
void StoredHeader(BitWriter& w, bool last, unsigned len, unsigned nlen) {
    w.Bits(last, 1);
    w.Bits(0, 2);
    w.AlignToByte();
    w.Byte(static_cast<std::uint8_t>(len));
    w.Byte(static_cast<std::uint8_t>(len >> 8));
    w.Byte(static_cast<std::uint8_t>(nlen));
    w.Byte(static_cast<std::uint8_t>(nlen >> 8));
}

// Lengths for symbols 0, 1, ... in order, the rest 0.
std::vector<std::uint8_t> Lengths(std::size_t count, std::vector<std::uint8_t> first) {
    first.resize(count, 0);
    return first;
}

// A literal/length code of exactly two-ish symbols: 'A' (1 bit), end of block and length 3 (2 bits each).
std::vector<std::uint8_t> SmallLiteralCode() {
    std::vector<std::uint8_t> l(286, 0);
    l['A'] = 1;
    l[256] = 2;
    l[257] = 2;
    return l;
}

// A block that only ends, sent with the given code lengths.
Bytes EmptyDynamicBlock(const std::vector<std::uint8_t>& literal, const std::vector<std::uint8_t>& distance) {
    return Stream([&](BitWriter& w) {
        cabtest::DynamicHeader(w, true, literal, distance);
        HuffmanCode(literal).Write(w, 256);
    });
}

std::vector<StreamCase> StreamCases() {
    const HuffmanCode fixedLiterals = cabtest::FixedLiteralCode(),
                      fixedDistances = cabtest::FixedDistanceCode();
    std::vector<StreamCase> cases;
    cases.push_back({"no block signature", {'C', 'X', 0x03, 0x00}, CODEC_BAD_DATA});
    cases.push_back({"payload shorter than the signature", {'C'}, CODEC_BAD_DATA});
    cases.push_back({"empty stored block ends the data",
                     Stream([](BitWriter& w) { StoredHeader(w, true, 0, 0xFFFF); }), CODEC_OK, 0, true});
    cases.push_back({"stored LEN and NLEN disagree",
                     Stream([](BitWriter& w) { StoredHeader(w, true, 1, 0xFFFF); }), CODEC_BAD_DATA});
    cases.push_back({"stored block longer than the payload", Stream([](BitWriter& w) {
                         StoredHeader(w, true, 5, 0xFFFA);
                         w.Byte('x');
                     }),
                     CODEC_BAD_DATA});
    cases.push_back({"block type 3", Stream([](BitWriter& w) { w.Bits(7, 3); }), CODEC_BAD_DATA});
    // HLIT 30 asks for 287 literal/length codes, HDIST 30 for 31 distance codes.
    struct Counts {
        const char* name;
        unsigned hlit, hdist;
    };
    for (const Counts c : {Counts{"HLIT field 30", 30, 0}, Counts{"HDIST field 30", 0, 30}})
        cases.push_back({c.name, Stream([&](BitWriter& w) {
                             w.Bits(5, 3);
                             w.Bits(c.hlit, 5);
                             w.Bits(c.hdist, 5);
                             w.Bits(15, 4);
                         }),
                         CODEC_BAD_DATA});
    // Code 16 first repeats the initial previous length, 0: the lengths start with six zeros.
    cases.push_back({"length code 16 before any length repeats zeros", Stream([](BitWriter& w) {
                         std::vector<std::uint8_t> cl(19, 0);
                         cl[1] = cl[2] = cl[16] = cl[18] = 2;
                         const std::vector<cabtest::LengthSymbol> seq = {
                             {16, 3},   // literals 0-5: the previous length, 0
                             {2},       // 6
                             {18, 127}, // 7-144
                             {18, 100}, // 145-255
                             {1},       // end of block
                             {2},       // 257
                             {18, 17},  // 258-285
                             {1},       // distance 0
                         };
                         cabtest::DynamicHeader(w, true, 286, 1, cl, seq);
                         auto lengths = Lengths(286, {0, 0, 0, 0, 0, 0, 2});
                         lengths[256] = 1;
                         lengths[257] = 2;
                         HuffmanCode code(lengths);
                         code.Write(w, 6);
                         code.Write(w, 256);
                     }),
                     CODEC_OK, 1, false}); // zlib refuses a repeat with no length before it
    cases.push_back({"repeat past the last length", Stream([](BitWriter& w) {
                         std::vector<std::uint8_t> cl(19, 0);
                         cl[1] = cl[18] = 1;
                         std::vector<cabtest::LengthSymbol> seq(257 + 1 - 3, {1});
                         seq.push_back({18, 0}); // 11 zeros where 3 lengths remain
                         cabtest::DynamicHeader(w, true, 257, 1, cl, seq);
                     }),
                     CODEC_BAD_DATA});
    cases.push_back({"incomplete code-length code", Stream([](BitWriter& w) {
                         std::vector<std::uint8_t> cl(19, 0);
                         cl[1] = 2;
                         cl[2] = 2;
                         cl[0] = 2; // three 2-bit codes leave one pattern unused
                         cabtest::DynamicHeader(w, true, 257, 1, cl, {});
                     }),
                     CODEC_BAD_DATA});
    cases.push_back({"over-subscribed literal/length code", EmptyDynamicBlock(Lengths(257, {1, 1, 1}), {1}),
                     CODEC_BAD_DATA});
    {
        std::vector<std::uint8_t> single(257, 0);
        single[256] = 1;
        cases.push_back(
            {"single one-bit literal/length code", EmptyDynamicBlock(single, {0}), CODEC_OK, 0, true});
        single[256] = 2;
        cases.push_back(
            {"single two-bit literal/length code", EmptyDynamicBlock(single, {0}), CODEC_BAD_DATA});
    }
    {
        // Complete, RFC-valid, but its tables need 852 entries where the store holds 800.
        std::vector<std::uint8_t> lengths;
        for (unsigned len : {1, 2, 3, 13, 14})
            lengths.push_back(static_cast<std::uint8_t>(len));
        lengths.insert(lengths.end(), 25, 10);
        lengths.insert(lengths.end(), 157, 11);
        lengths.insert(lengths.end(), 97, 12);
        lengths.insert(lengths.end(), 2, 15);
        std::swap(lengths[0], lengths[256]); // the end of block gets the 1-bit code
        cases.push_back({"literal/length code needing 852 entries", EmptyDynamicBlock(lengths, {1, 1}),
                         CODEC_BAD_DATA, 0, true});
    }
    // Two complete distance codes: the first needs 154 table entries (the store holds 150), the
    // second 144.
    cases.push_back(
        {"distance code needing 154 entries",
         EmptyDynamicBlock(SmallLiteralCode(), {1, 2, 3, 4, 7,  7,  7,  7,  7,  8,  9,  9,  9,  9,  9,
                                                9, 9, 9, 9, 10, 13, 13, 13, 13, 13, 13, 13, 14, 15, 15}),
         CODEC_BAD_DATA, 0, true});
    cases.push_back(
        {"distance code needing 144 entries",
         EmptyDynamicBlock(SmallLiteralCode(), {2, 3,  3,  3,  3,  3,  4,  6,  7,  7,  7,  7,  8,  8,  8,
                                                9, 11, 12, 13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14}),
         CODEC_OK, 0, true});
    cases.push_back({"length with an empty distance code", Stream([](BitWriter& w) {
                         cabtest::DynamicHeader(w, true, SmallLiteralCode(), {0});
                         HuffmanCode code(SmallLiteralCode());
                         code.Write(w, 'A');
                         code.Write(w, 257);
                     }),
                     CODEC_BAD_DATA});
    for (unsigned symbol : {30u, 31u})
        cases.push_back({symbol == 30 ? "fixed distance code 30" : "fixed distance code 31",
                         Stream([&](BitWriter& w) {
                             w.Bits(3, 3);
                             fixedLiterals.Write(w, 'a');
                             fixedLiterals.Write(w, 257);
                             fixedDistances.Write(w, symbol);
                             fixedLiterals.Write(w, 256);
                         }),
                         CODEC_BAD_DATA});
    for (unsigned symbol : {286u, 287u})
        cases.push_back({symbol == 286 ? "fixed literal/length 286" : "fixed literal/length 287",
                         Stream([&](BitWriter& w) {
                             w.Bits(3, 3);
                             fixedLiterals.Write(w, symbol);
                             fixedLiterals.Write(w, 256);
                         }),
                         CODEC_BAD_DATA});
    // "a" and the end of block: the 7-bit end code ends inside the last byte, short of the 9-bit lookup.
    cases.push_back({"final code shorter than the lookup at the payload end",
                     {'C', 'K', 0x4B, 0x04, 0x00},
                     CODEC_OK,
                     1,
                     true});
    return cases;
}

TEST(MszipCodec, RefusesOrAcceptsHandBuiltStreams) {
    for (const auto& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        Codec codec;
        std::uint32_t size = CODEC_MAX_BLOCK;
        EXPECT_EQ(codec.Decode(c.payload, &size), c.result);
        if (c.result == CODEC_OK) EXPECT_EQ(size, c.produced);
        if (c.payload.size() > 2 && c.payload[0] == 'C' && c.payload[1] == 'K')
            EXPECT_EQ(ZlibAccepts(c.payload), c.zlibAccepts);
    }
}

TEST(MszipCodec, PayloadAndOutputSizes) {
    const Bytes block = Noise(CODEC_MAX_BLOCK, 9);
    // The whole block as one stored deflate block: "CK", a header byte, LEN, NLEN and the bytes.
    const Bytes stored = Stream([&](BitWriter& w) {
        StoredHeader(w, true, CODEC_MAX_BLOCK, 0xFFFF ^ CODEC_MAX_BLOCK);
        for (auto b : block)
            w.Byte(b);
    });
    ASSERT_EQ(stored.size(), CODEC_MAX_BLOCK + 7);
    Codec codec;
    std::uint32_t size = CODEC_MAX_BLOCK;
    EXPECT_EQ(codec.Decode(stored, &size), CODEC_OK);
    EXPECT_EQ(codec.Output(size), block);

    Bytes padded = stored;
    padded.resize(CODEC_MAX_BLOCK + MSZIP_PAYLOAD_SLACK); // bytes after the last block are ignored
    size = CODEC_MAX_BLOCK;
    EXPECT_EQ(codec.Decode(padded, &size), CODEC_OK);
    padded.push_back(0);
    EXPECT_EQ(codec.Decode(padded, &size), CODEC_BAD_SIZE);

    // Output stops at the requested size, whatever the stream holds.
    const Bytes text = TextLike(CODEC_MAX_BLOCK, 4);
    size = 1000;
    EXPECT_EQ(codec.Decode(ZlibBlock(text, {}, 6, Z_DEFAULT_STRATEGY), &size), CODEC_OK);
    EXPECT_EQ(codec.Output(size), Bytes(text.begin(), text.begin() + 1000));
    // A stream that ends first yields fewer bytes, and no error: the reader compares the count.
    size = CODEC_MAX_BLOCK;
    EXPECT_EQ(
        codec.Decode(ZlibBlock(Bytes(text.begin(), text.begin() + 77), {}, 6, Z_DEFAULT_STRATEGY), &size),
        CODEC_OK);
    EXPECT_EQ(size, 77u);
}

TEST(MszipCodec, MatchesReachIntoThePreviousBlockAndWrap) {
    Codec codec;
    const Bytes first = Noise(CODEC_MAX_BLOCK, 5);
    std::uint32_t size = CODEC_MAX_BLOCK;
    ASSERT_EQ(codec.Decode(ZlibBlock(first, {}, 0, Z_DEFAULT_STRATEGY), &size), CODEC_OK);

    // Matches whose distances exceed what this block has written so far: the bytes come from the
    // previous block at the end of the buffer, and a match that passes its last byte wraps to this
    // block's first bytes.
    struct Step {
        unsigned length, distance; // length 0: a literal `distance`
    } steps[] = {{0, 'x'},  {0, 'y'}, {0, 'z'},    {10, 5}, {258, CODEC_MAX_BLOCK},
                 {40, 300}, {3, 1},   {258, 20000}};
    const HuffmanCode literals = cabtest::FixedLiteralCode(), distances = cabtest::FixedDistanceCode();
    Bytes expected;
    const Bytes payload = Stream([&](BitWriter& w) {
        w.Bits(3, 3);
        SymbolWriter s{w, literals, distances};
        for (const auto& step : steps) {
            if (step.length == 0) {
                s.Literal(static_cast<std::uint8_t>(step.distance));
                expected.push_back(static_cast<std::uint8_t>(step.distance));
                continue;
            }
            s.Match(step.length, step.distance);
            for (unsigned i = 0; i < step.length; ++i) {
                const std::size_t from = expected.size() + CODEC_MAX_BLOCK - step.distance;
                expected.push_back(from < CODEC_MAX_BLOCK ? first[from] : expected[from - CODEC_MAX_BLOCK]);
            }
        }
        s.End();
    });
    size = CODEC_MAX_BLOCK;
    ASSERT_EQ(codec.Decode(payload, &size), CODEC_OK);
    EXPECT_EQ(codec.Output(size), expected);
    // The rest of the buffer still holds the previous block.
    EXPECT_TRUE(std::equal(first.begin() + size, first.end(), codec.buffer.begin() + size));
}

TEST(MszipCodec, CreationAndHandles) {
    struct Query {
        std::uint32_t asked, kept, compressed;
    } queries[] = {{0, 32768, 32780}, {40000, 32768, 32780}, {32768, 32768, 32780}, {1000, 1000, 1012}};
    for (const auto& q : queries) {
        std::uint32_t max = q.asked, compressed = 0;
        EXPECT_EQ(MszipCreate(&max, nullptr, nullptr, &compressed, nullptr), CODEC_OK);
        EXPECT_EQ(max, q.kept);
        EXPECT_EQ(compressed, q.compressed);
    }
    // A failed allocation, first or second, leaves nothing allocated.
    for (long failAt : {0, 1}) {
        gFailAt = failAt;
        void* handle = reinterpret_cast<void*>(1);
        std::uint32_t max = 0, compressed = 0;
        EXPECT_EQ(MszipCreate(&max, Allocate, Release, &compressed, &handle), CODEC_NO_MEMORY);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(gLive, 0);
        gFailAt = -1;
    }
    std::uint32_t notATag[8] = {};
    std::uint8_t out[4];
    std::uint32_t size = 4;
    EXPECT_EQ(MszipDecompress(notATag, out, 0, out, &size), CODEC_BAD_HANDLE);
    EXPECT_EQ(MszipDecompress(nullptr, out, 0, out, &size), CODEC_BAD_HANDLE);
    EXPECT_EQ(MszipReset(notATag), CODEC_BAD_HANDLE);
    EXPECT_EQ(MszipDestroy(notATag), CODEC_BAD_HANDLE);

    // A smaller maximum block limits the output and the payload size accepted.
    void* handle = nullptr;
    std::uint32_t max = 1000, compressed = 0;
    ASSERT_EQ(MszipCreate(&max, Allocate, Release, &compressed, &handle), CODEC_OK);
    Bytes buffer(1000);
    const Bytes payload = ZlibBlock(TextLike(5000, 8), {}, 6, Z_DEFAULT_STRATEGY);
    size = CODEC_MAX_BLOCK;
    EXPECT_EQ(MszipDecompress(handle, payload.data(), static_cast<std::uint32_t>(payload.size()),
                              buffer.data(), &size),
              CODEC_OK);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(MszipReset(handle), CODEC_OK);
    EXPECT_EQ(MszipDestroy(handle), CODEC_OK);
    EXPECT_EQ(gLive, 0);
}

} // namespace
