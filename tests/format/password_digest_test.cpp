// Guards the password digest and the piece cipher that zvpack and the stub must compute alike: the
// digest's mixing widens each byte to 32 bits before rotating (bits rotated out are lost), the empty
// password mixes 0, the key string repeats with the password's length (not the mask's), and
// enciphering and deciphering are exact inverses however a piece is cut into chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "header_scrambler.h"
#include "password_digest.h"

namespace {

std::uint32_t Crc32Of(const std::string& text) {
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    return ~zv::Crc32Update(table, reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::uint32_t>(text.size()), 0xFFFFFFFFu);
}

std::uint32_t DigestOf(const std::string& text) {
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    return zv::PasswordDigestOf(table, reinterpret_cast<const std::uint8_t*>(text.data()),
                                static_cast<std::uint32_t>(text.size()));
}

// The mixing step written out bit by bit: a byte rotated left by r < 24 inside 32 bits keeps
// (b << r) & 0xFF, rotated right by r keeps b >> r.
std::uint32_t ReferenceMix(std::uint32_t crc) {
    const auto& k = zv::kPasswordDigestKey;
    std::uint8_t m[4];
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t b = (crc >> (8 * i)) & 0xFF;
        const std::uint32_t kept = i % 2 == 0 ? (b << k.rotation[i]) & 0xFF : b >> k.rotation[i];
        m[i] = static_cast<std::uint8_t>(kept ^ k.mask);
    }
    return m[1] | m[0] << 8 | m[3] << 16 | static_cast<std::uint32_t>(m[2]) << 24;
}

TEST(PasswordDigest, EmptyTextGivesTheMaskInEveryByte) {
    const std::uint32_t mask = zv::kPasswordDigestKey.mask;
    EXPECT_EQ(DigestOf(""), mask * 0x01010101u);
}

TEST(PasswordDigest, MatchesTheMixOfTheTextsCrc32) {
    // The CRC-32 check value pins the CRC half; the other texts give bytes with high and low bits set.
    EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u);
    for (const std::string& text :
         std::vector<std::string>{"123456789", "a", "secret", "P4ssw0rd!", std::string(127, 'z')}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DigestOf(text), ReferenceMix(Crc32Of(text)));
        EXPECT_EQ(DigestOf(text), zv::MixPasswordDigest(Crc32Of(text)));
    }
}

TEST(PasswordDigest, RotationIsWidenedNotEightBit) {
    // 0xFF in every byte: a rotation of the eight bits alone would keep 0xFF; the widened rotation
    // loses the bits that leave the low byte.
    const auto& k = zv::kPasswordDigestKey;
    const std::uint32_t d = zv::MixPasswordDigest(0xFFFFFFFFu);
    const std::uint8_t b0 = static_cast<std::uint8_t>((0xFFu << k.rotation[0]) & 0xFF) ^ k.mask;
    const std::uint8_t b1 = static_cast<std::uint8_t>(0xFFu >> k.rotation[1]) ^ k.mask;
    EXPECT_EQ(d >> 8 & 0xFF, b0); // byte 0's result sits in byte 1 after the swap
    EXPECT_EQ(d & 0xFF, b1);
    EXPECT_NE(b0, 0xFF ^ k.mask);
}

std::vector<std::uint8_t> KeyOf(const std::string& password) {
    std::vector<std::uint8_t> key(password.size());
    zv::BuildPieceKey(reinterpret_cast<const std::uint8_t*>(password.data()),
                      static_cast<std::uint32_t>(password.size()), key.data());
    return key;
}

std::vector<std::uint8_t> Encipher(std::vector<std::uint8_t> bytes, const std::string& password) {
    const auto key = KeyOf(password);
    zv::PieceCipherEncode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), key.data(),
                          static_cast<std::uint32_t>(key.size()));
    return bytes;
}

TEST(PieceCipher, KeyRepeatsWithThePasswordLength) {
    const std::vector<std::uint8_t> zeros(40, 0);
    struct Case {
        std::string password;
        std::size_t period;
    };
    // "aaaaa": the mask index restarts with the key (byte 4 uses mask byte 0 again, so does byte 5),
    // so the period is 5 although the mask repeats every 4.
    for (const Case& c : {Case{"k", 1}, Case{"aaaaa", 5}, Case{"abcd", 4}}) {
        SCOPED_TRACE(c.password);
        const auto out = Encipher(zeros, c.password);
        for (std::size_t i = 0; i + c.period < out.size(); ++i)
            EXPECT_EQ(out[i], out[i + c.period]) << i;
        if (c.period > 1) EXPECT_NE(out[0], out[1]);
    }
    const auto five = Encipher(zeros, "aaaaa");
    EXPECT_EQ(five[4], five[0]);
    EXPECT_NE(five[4], five[8]); // a key indexed by i % 4 would give equal bytes here
}

TEST(PieceCipher, DecodingIsThePerByteStep) {
    // Deciphered byte = rotl8(x, rotation) ^ mask ^ key[i % L], key[j] = p[j] ^ keyMask[j % 4].
    const auto& s = zv::kHeaderScramblerKey;
    const std::string password = "pw";
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    auto decoded = bytes;
    const auto key = KeyOf(password);
    zv::PieceCipherDecode(decoded.data(), 256, key.data(), 2);
    for (int i = 0; i < 256; ++i) {
        const unsigned r = s.rotation & 7;
        const std::uint8_t rot = static_cast<std::uint8_t>((i << r) | (i >> (8 - r)));
        const std::uint8_t k = static_cast<std::uint8_t>(password[i % 2] ^ zv::kPieceCipherKeyMask[i % 2]);
        EXPECT_EQ(decoded[i], rot ^ s.mask ^ k) << i;
    }
}

TEST(PieceCipher, RoundTripsWholeAndInChunks) {
    std::vector<std::uint8_t> piece;
    for (int i = 0; i < 1000; ++i)
        piece.push_back(static_cast<std::uint8_t>(i * 31 + (i >> 3)));
    for (const std::string password : {"x", "hello", "a much longer password of many bytes"}) {
        SCOPED_TRACE(password);
        const auto key = KeyOf(password);
        const auto keyLength = static_cast<std::uint32_t>(key.size());
        auto whole = Encipher(piece, password);
        EXPECT_NE(whole, piece);
        // Deciphering in uneven chunks, each told its position, gives the piece back.
        auto chunked = whole;
        for (std::uint32_t at = 0, step = 1; at < chunked.size(); at += step, step = step * 3 + 1) {
            const auto n = std::min<std::uint32_t>(step, static_cast<std::uint32_t>(chunked.size()) - at);
            zv::PieceCipherDecode(chunked.data() + at, n, key.data(), keyLength, at);
        }
        EXPECT_EQ(chunked, piece);
    }
    // A piece of 0 bytes stays empty.
    std::vector<std::uint8_t> empty;
    const auto key = KeyOf("x");
    zv::PieceCipherDecode(empty.data(), 0, key.data(), 1);
    EXPECT_TRUE(empty.empty());
}

} // namespace
