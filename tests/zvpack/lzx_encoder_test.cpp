// Guards the LZX encoder's parts that a cabinet tool would not pin down on its own: the E8 call
// translation (inverted exactly by the decoder's rule, frame-size limits), the Huffman code lengths
// (always complete and within their limit, as decoders demand), and the encoder's contract (window
// sizes, 32768-byte blocks, payloads within the reader's buffer, at both levels).
#include <gtest/gtest.h>

#include <cstring>

#include "folder_encoder.h"
#include "lzx_encoder.h"
#include "lzx_huffman.h"
#include "test_support.h"

namespace {

using namespace zvpack;

// Little-endian signed load. The top byte is widened to unsigned before the 24-bit shift so it
// never shifts into the sign bit of an int.
std::int32_t Load32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
void Store32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The decoder's side of the translation, written from the format's rule, as the control.
void UndoE8(std::uint8_t* data, std::size_t n, std::uint32_t position, std::uint32_t size) {
    // Frames of 6 bytes or fewer are left alone, and the loop stops at i + 10 >= n, so the last 10
    // bytes are never candidates. After each E8, five bytes are skipped (the opcode and its
    // operand) whether or not the operand changed.
    if (n <= 6) return;
    for (std::size_t i = 0; i + 10 < n;) {
        if (data[i] != 0xE8) {
            ++i;
            continue;
        }
        // `cur` is the E8's absolute position in the folder's stream: the frame's start plus the
        // offset in the frame.
        const std::int64_t cur = std::int64_t{position} + static_cast<std::int64_t>(i);
        const std::int32_t v = Load32(data + i + 1);
        // A stored value in [0, size) becomes value minus cur. A negative value no further below
        // zero than cur becomes value plus size. Anything else stays. For example, with size 500
        // and cur 100, stored 300 gives 200 and stored -50 gives 450.
        if (static_cast<std::uint32_t>(v) < size)
            Store32(data + i + 1, static_cast<std::int32_t>(v - cur));
        else if (v < 0 && -std::int64_t{v} <= cur)
            Store32(data + i + 1, static_cast<std::int32_t>(v + std::int64_t{size}));
        i += 5;
    }
}

// Pairs are relative in, stored out, at cur 100 and size 500. Values from -100 to 399 become
// absolute (200→300, -100→0, 399→499). Values from 400 to 499 become relative minus size (450→-50,
// 400→-100). Values below -100 or from 500 up stay as they are (600, -200).
TEST(LzxE8, CallTargetsBecomeWhatTheDecoderTurnsBack) {
    // Translation size 500, an E8 at offset 100 of the folder's first frame.
    struct Case {
        std::int32_t relative, stored;
    } cases[] = {{200, 300}, {600, 600}, {450, -50}, {-200, -200}, {-100, 0}, {399, 499}, {400, -100}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> frame(120, 0x90);
        frame[100] = 0xE8;
        Store32(&frame[101], c.relative);
        lzx::TranslateE8(frame.data(), frame.size(), 0, 500);
        EXPECT_EQ(Load32(&frame[101]), c.stored) << c.relative;
    }
}

TEST(LzxE8, RoundTripsThroughTheDecoderRule) {
    // Dense E8 bytes with random values, at positions around and past the translation size.
    for (std::uint32_t position : {0u, 32768u, 499u * 32768u, 0x3FFF0000u})
        for (std::uint32_t size : {500u, 12000000u, lzx::kE8TranslationSize}) {
            std::vector<std::uint8_t> original = zvtest::RandomBytes(4096, position ^ size);
            for (std::size_t i = 0; i < original.size(); i += 7)
                original[i] = 0xE8;
            // Every 21st offset gets a small value (i - 2000) so that some operands fall in the
            // translated ranges. `EXPECT_NE` then proves the translation really changed bytes.
            for (std::size_t i = 1; i + 4 < original.size(); i += 21)
                Store32(&original[i], static_cast<std::int32_t>(i) - 2000);
            std::vector<std::uint8_t> data = original;
            lzx::TranslateE8(data.data(), data.size(), position, size);
            EXPECT_NE(data, original);
            UndoE8(data.data(), data.size(), position, size);
            EXPECT_EQ(data, original) << position << " " << size;
        }
}

TEST(LzxE8, ShortFramesAndTheLastTenBytesStay) {
    // Frames of up to 10 bytes are never changed; in 16 bytes only offsets 0-5 are candidates.
    for (std::size_t n : {6u, 7u, 10u}) {
        std::vector<std::uint8_t> frame(n, 0xE8);
        lzx::TranslateE8(frame.data(), n, 1000, 500);
        EXPECT_EQ(frame, std::vector<std::uint8_t>(n, 0xE8)) << n;
    }
    std::vector<std::uint8_t> frame(16, 0);
    frame[5] = 0xE8;
    lzx::TranslateE8(frame.data(), frame.size(), 0, 500);
    EXPECT_EQ(Load32(&frame[6]), 5); // offset 5 translated: 0 + 5
    frame.assign(16, 0);
    frame[6] = 0xE8;
    lzx::TranslateE8(frame.data(), frame.size(), 0, 500);
    EXPECT_EQ(Load32(&frame[7]), 0); // offset 6 is not a candidate
}

// The code buffer has an E8 every 97 bytes with small negative displacements, which counts as x86
// by density. Text and random data of the same length are rejected. A four-byte buffer is accepted
// by its MZ header alone.
TEST(LzxE8, X86DetectionByHeaderOrCallDensity) {
    std::vector<std::uint8_t> code = zvtest::TextBytes(32768, 3);
    for (std::size_t i = 0; i + 5 < code.size(); i += 97) {
        code[i] = 0xE8;
        Store32(&code[i + 1], -static_cast<std::int32_t>(i % 5000));
    }
    EXPECT_TRUE(lzx::LooksLikeX86(code.data(), code.size()));
    const std::vector<std::uint8_t> text = zvtest::TextBytes(32768, 3),
                                    random = zvtest::RandomBytes(32768, 3);
    EXPECT_FALSE(lzx::LooksLikeX86(text.data(), text.size()));
    EXPECT_FALSE(lzx::LooksLikeX86(random.data(), random.size()));
    const std::uint8_t mz[] = {'M', 'Z', 0x90, 0};
    EXPECT_TRUE(lzx::LooksLikeX86(mz, sizeof mz));
}

// Kraft sum of a set of lengths, in units of 2^-16.
std::uint32_t Kraft(const std::vector<std::uint8_t>& lens) {
    std::uint32_t sum = 0;
    for (std::uint8_t l : lens)
        if (l) sum += 1u << (16 - l);
    return sum;
}

TEST(LzxHuffman, LengthsAreCompleteAndLimited) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> freq;
        unsigned limit;
    };
    // Fibonacci frequencies would give a tree about 39 levels deep for 40 symbols, far past the
    // limits, so the length limiting is exercised.
    std::vector<std::uint32_t> fibonacci(40);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    std::vector<std::uint32_t> wide(656, 0);
    for (std::size_t i = 0; i < wide.size(); i += 3)
        wide[i] = static_cast<std::uint32_t>(1 + i * i);
    const Case cases[] = {
        {"fibonacci over the limit", fibonacci, 16},
        {"fibonacci, aligned tree limit", {1, 1, 2, 3, 5, 8, 13, 21}, 7},
        {"pretree limit", fibonacci, 15},
        {"single symbol gets a partner", {0, 0, 9, 0}, 16},
        {"single symbol 0", {5, 0}, 16},
        {"wide and sparse", wide, 16},
    };
    // A lone used symbol at length 1 would sum to only 32768, so completeness forces it a partner.
    // Every used symbol must get a nonzero length within the limit.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> lens(c.freq.size());
        lzx::BuildCodeLengths(c.freq.data(), static_cast<unsigned>(c.freq.size()), c.limit, lens.data());
        EXPECT_EQ(Kraft(lens), 1u << 16) << c.name;
        for (std::size_t s = 0; s < lens.size(); ++s) {
            EXPECT_LE(lens[s], c.limit) << c.name;
            if (c.freq[s]) EXPECT_NE(lens[s], 0) << c.name << " symbol " << s;
        }
    }
    // With all frequencies zero, every length is reset to 0; the pre-filled 9s show the buffer is
    // overwritten. The Kraft sum is not checked here.
    std::vector<std::uint8_t> lens(8, 9);
    const std::uint32_t none[8] = {};
    lzx::BuildCodeLengths(none, 8, 7, lens.data());
    EXPECT_EQ(lens, std::vector<std::uint8_t>(8, 0));
}

// Window bits 15 to 21 are accepted and 14 and 22 refused. A non-last block shorter than 32768
// bytes fails, and so does a block of 32769. Any call after the last block fails. Each check
// starts with a fresh encoder so earlier calls don't affect it.
TEST(LzxEncoder, RefusesWindowsAndBlocksOutsideTheFormat) {
    for (EncoderLevel level : {EncoderLevel::Fast, EncoderLevel::Best}) {
        SCOPED_TRACE(level == EncoderLevel::Fast ? "fast" : "best");
        EXPECT_EQ(MakeLzxEncoder(14, level), nullptr);
        EXPECT_EQ(MakeLzxEncoder(22, level), nullptr);
        for (unsigned bits = 15; bits <= 21; ++bits)
            EXPECT_NE(MakeLzxEncoder(bits, level), nullptr) << bits;

        const std::vector<std::uint8_t> data = zvtest::TextBytes(32769, 1);
        std::vector<std::uint8_t> payload;
        std::string error;
        auto encoder = MakeLzxEncoder(21, level);
        EXPECT_FALSE(encoder->EncodeBlock(data.data(), 1000, false, payload, error));
        EXPECT_NE(error, "");
        encoder = MakeLzxEncoder(21, level);
        EXPECT_FALSE(encoder->EncodeBlock(data.data(), 32769, true, payload, error));
        encoder = MakeLzxEncoder(21, level);
        ASSERT_TRUE(encoder->EncodeBlock(data.data(), 100, true, payload, error)) << error;
        EXPECT_FALSE(encoder->EncodeBlock(data.data(), 100, true, payload, error));
    }
}

TEST(LzxEncoder, IncompressibleFramesStayWithinTheReaderBuffer) {
    // Random frames go out uncompressed: header word(s), 12 bytes of repeated offsets, the bytes.
    for (EncoderLevel level : {EncoderLevel::Fast, EncoderLevel::Best}) {
        SCOPED_TRACE(level == EncoderLevel::Fast ? "fast" : "best");
        auto encoder = MakeLzxEncoder(16, level);
        std::vector<std::uint8_t> payload;
        std::string error;
        for (int frame = 0; frame < 3; ++frame) {
            const std::vector<std::uint8_t> data =
                zvtest::RandomBytes(32768, static_cast<std::uint32_t>(frame));
            ASSERT_TRUE(encoder->EncodeBlock(data.data(), data.size(), frame == 2, payload, error)) << error;
            EXPECT_LE(payload.size(), 32768u + 6144u);
            // Each frame must be exactly a 4-byte header, 12 bytes of repeated offsets and the raw
            // 32768 bytes. The data is compared from offset 16, within the 32768 + 6144 reader
            // limit checked just above.
            EXPECT_EQ(payload.size(), 4u + 12u + 32768u) << frame;
            EXPECT_EQ(std::memcmp(payload.data() + 16, data.data(), data.size()), 0);
        }
    }
}

} // namespace
