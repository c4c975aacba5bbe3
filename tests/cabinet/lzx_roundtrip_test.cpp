// Guards the LZX codec against zvpack's LZX encoder at both its levels: for every window size, folders of
// text, noise (uncompressed blocks), x86-like code (call translation) and long runs and far repeats (matches
// through the window's end and its mirrored head, once the window has wrapped) decode frame by frame to
// their bytes, and a second folder on the same codec after LzxReset does too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "folder_encoder.h"
#include "lzx_decoder.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void* Allocate(std::uint32_t size) {
    return std::malloc(size);
}
void Release(void* p) {
    std::free(p);
}

// Code-like bytes: instructions of 1 to 6 bytes, a fifth of them calls (E8) with short displacements.
Bytes X86Like(std::size_t n, unsigned seed) {
    Bytes out = {'M', 'Z'};
    std::srand(seed);
    while (out.size() < n) {
        if (std::rand() % 5 == 0) {
            const std::int32_t displacement = std::rand() % 4000 - 2000;
            out.push_back(0xE8);
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(displacement >> (8 * i)));
        } else {
            for (int i = 1 + std::rand() % 6; i; --i)
                out.push_back(static_cast<std::uint8_t>(0x40 + std::rand() % 16));
        }
    }
    out.resize(n);
    return out;
}

// Runs of one byte and copies of a block from far back (beyond a 2^15 window as well as within it).
Bytes RunsAndFarRepeats(std::size_t n, unsigned seed) {
    const Bytes noise = cabtest::Noise(40000, seed);
    Bytes out;
    while (out.size() < n) {
        out.insert(out.end(), 300 + out.size() % 977, static_cast<std::uint8_t>(out.size()));
        out.insert(out.end(), noise.begin() + static_cast<std::ptrdiff_t>(out.size() % 7000),
                   noise.begin() + static_cast<std::ptrdiff_t>(out.size() % 7000 + 30000));
    }
    out.resize(n);
    return out;
}

// Encodes `data` as one folder and decodes it with `handle`, block by block; returns the output.
Bytes RoundTrip(void* handle, unsigned bits, zvpack::EncoderLevel level, const Bytes& data) {
    auto encoder = zvpack::MakeLzxEncoder(bits, level);
    Bytes out, payload, frame(CODEC_MAX_BLOCK);
    std::string error;
    for (std::size_t at = 0; at < data.size(); at += CODEC_MAX_BLOCK) {
        const std::size_t n = std::min<std::size_t>(CODEC_MAX_BLOCK, data.size() - at);
        payload.clear();
        if (!encoder->EncodeBlock(data.data() + at, n, at + n == data.size(), payload, error)) {
            ADD_FAILURE() << error;
            return out;
        }
        EXPECT_LE(payload.size(), CODEC_MAX_BLOCK + LZX_PAYLOAD_SLACK);
        std::uint32_t size = static_cast<std::uint32_t>(n);
        if (LzxDecompress(handle, payload.data(), static_cast<std::uint32_t>(payload.size()), frame.data(),
                          &size) != CODEC_OK) {
            ADD_FAILURE() << "frame at " << at << " does not decode";
            return out;
        }
        out.insert(out.end(), frame.begin(), frame.begin() + size);
    }
    return out;
}

TEST(LzxRoundTrip, EveryWindowAndKindOfDataDecodesToItsBytes) {
    const struct {
        const char* name;
        Bytes data;
    } inputs[] = {
        {"text", cabtest::TextLike(100000, 1)},
        {"noise", cabtest::Noise(70000, 2)},
        {"x86", X86Like(100000, 3)},
        {"runs and far repeats", RunsAndFarRepeats(200000, 4)},
        {"one short frame", cabtest::TextLike(700, 5)},
    };
    for (unsigned bits = LZX_MIN_WINDOW_BITS; bits <= LZX_MAX_WINDOW_BITS; ++bits) {
        std::uint32_t max = CODEC_MAX_BLOCK, compressedSize = 0;
        void* handle = nullptr;
        ASSERT_EQ(LzxCreate(&max, {1u << bits, 0}, Allocate, Release, &compressedSize, &handle), CODEC_OK);
        // All inputs, at both encoder levels, as consecutive folders of one codec, as the reader keeps
        // it for one type word.
        for (const auto level : {zvpack::EncoderLevel::Fast, zvpack::EncoderLevel::Best})
            for (const auto& input : inputs) {
                SCOPED_TRACE(testing::Message() << "window bits " << bits << ", " << input.name << ", "
                                                << (level == zvpack::EncoderLevel::Best ? "best" : "fast"));
                EXPECT_TRUE(RoundTrip(handle, bits, level, input.data) == input.data);
                ASSERT_EQ(LzxReset(handle), CODEC_OK);
            }
        LzxDestroy(handle);
    }
}

} // namespace
