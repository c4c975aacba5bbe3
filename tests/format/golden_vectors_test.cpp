// Pins the package format's fixed constants to the bytes they give: the header scrambler, the password
// digest and the piece cipher. Every package already built was written with them, so a changed key
// start, key bound, rotation, mask or key-string mask must fail here rather than make the stub read
// old packages as damaged. The expected values are literal bytes, never computed from the constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "header_scrambler.h"
#include "password_digest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------------------------------------------
// Header scrambler
// ---------------------------------------------------------------------------------------------------

enum class Direction { Encode, Decode };

struct ScramblerVector {
    const char* what;
    Direction direction;
    Bytes input;
    std::size_t at; // where `output` starts in the transformed block
    Bytes output;
};

TEST(GoldenVectors, HeaderScrambler) {
    // A decoded header block's start: "SCG", one piece of 4096 bytes, the CRC table marker.
    const Bytes headerStart = {'S', 'C', 'G', 0x01, 0x00, 0x10, 0x00, 0x00, 0x12};
    const Bytes headerScrambled = {0xB9, 0x5B, 0xFB, 0x53, 0x53, 0xBE, 0x9C, 0xFC, 0x9E};
    // Zeros across the key's wrap: byte 156 has the key's last value, byte 157 its start value again.
    const Bytes zeros(170, 0);
    const ScramblerVector cases[] = {
        {"header start, scrambled", Direction::Encode, headerStart, 0, headerScrambled},
        {"header start, decoded", Direction::Decode, headerScrambled, 0, headerStart},
        {"zeros across the key wrap, scrambled", Direction::Encode, zeros, 150, {0x8E, 0xEE, 0xCE, 0x2E,
                                                                                 0x0E, 0x6E, 0x4E, 0xD3,
                                                                                 0x33, 0x13, 0x73, 0x53,
                                                                                 0xBC, 0x9C, 0xFC, 0xDC,
                                                                                 0x3C, 0x1C, 0x7C, 0x5C}},
        {"zeros across the key wrap, decoded", Direction::Decode, zeros, 150, {0x74, 0x77, 0x76, 0x71, 0x70,
                                                                               0x73, 0x72, 0x9E, 0x99, 0x98,
                                                                               0x9B, 0x9A, 0xE5, 0xE4, 0xE7,
                                                                               0xE6, 0xE1, 0xE0, 0xE3, 0xE2}},
    };
    for (const ScramblerVector& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = c.input;
        const auto length = static_cast<std::uint32_t>(block.size());
        if (c.direction == Direction::Encode)
            zv::HeaderScramblerEncode(block.data(), length);
        else
            zv::HeaderScramblerDecode(block.data(), length);
        ASSERT_LE(c.at + c.output.size(), block.size());
        EXPECT_EQ(Bytes(block.begin() + static_cast<std::ptrdiff_t>(c.at),
                        block.begin() + static_cast<std::ptrdiff_t>(c.at + c.output.size())),
                  c.output);
    }
}

// ---------------------------------------------------------------------------------------------------
// Password digest
// ---------------------------------------------------------------------------------------------------

TEST(GoldenVectors, PasswordDigestOfText) {
    struct Case {
        std::string text;
        std::uint32_t digest;
    };
    const Case cases[] = {
        {"", 0x5C5C5C5Cu},
        {"a", 0x32415003u},
        {"123456789", 0xB445C440u},
        {"secret", 0x1857C828u},
        {"P4ssw0rd!", 0x2050B061u},
        {"\xE9t\xE9", 0xB2451036u}, // bytes of the ANSI code page above 0x7F
        {std::string(127, 'z'), 0xEA5C2427u},
    };
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zv::PasswordDigestOf(table, reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                       static_cast<std::uint32_t>(c.text.size())),
                  c.digest);
    }
}

TEST(GoldenVectors, PasswordDigestMixingStep) {
    // Values whose bytes have their high or low bits set, so that every rotation count shows in the
    // bits it keeps and in those the widening loses.
    struct Case {
        std::uint32_t crc, digest;
    };
    const Case cases[] = {
        {0x00000000u, 0x5C5C5C5Cu}, {0xFFFFFFFFu, 0xA243A023u}, {0x80808080u, 0x5C4C5C1Cu},
        {0x01020304u, 0x585C4C5Du}, {0xCBF43926u, 0xB445C440u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.crc);
        EXPECT_EQ(zv::MixPasswordDigest(c.crc), c.digest);
    }
}

// ---------------------------------------------------------------------------------------------------
// Piece cipher
// ---------------------------------------------------------------------------------------------------

Bytes KeyString(const Bytes& password) {
    Bytes key(password.size());
    zv::BuildPieceKey(password.data(), static_cast<std::uint32_t>(password.size()), key.data());
    return key;
}

TEST(GoldenVectors, PieceKeyString) {
    struct Case {
        const char* what;
        Bytes password, key;
    };
    const Case cases[] = {
        // Zero bytes show the four-byte mask itself, the fifth byte taking its first byte again.
        {"zeros", Bytes(5, 0), {0x71, 0xC4, 0x2B, 0x9E, 0x71}},
        {"secret", BytesOf("secret"), {0x02, 0xA1, 0x48, 0xEC, 0x14, 0xB0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyString(c.password), c.key);
    }
}

TEST(GoldenVectors, PieceCipher) {
    // A cabinet's first bytes ("MSCF" and its reserved word), then byte values with the high bits set.
    const Bytes plain = {'M', 'S', 'C', 'F', 0, 0, 0, 0, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    struct Case {
        const char* password;
        Bytes enciphered;
    };
    const Case cases[] = {
        {"k", // one key byte: every position XORs the same value
         {0x5E, 0x9D, 0x9F, 0x3F, 0xF7, 0xF7, 0xF7, 0xF7, 0xE8, 0xC8, 0xA8, 0x88, 0x68, 0x48, 0x28, 0x08}},
        {"secret",
         {0x5D, 0xEA, 0xD5, 0xE1, 0x36, 0xA2, 0xF4, 0x80, 0xA2, 0x16, 0x69, 0xDD, 0x6B, 0x3F, 0x62, 0xD6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        const Bytes key = KeyString(BytesOf(c.password));
        const auto keyLength = static_cast<std::uint32_t>(key.size());
        Bytes bytes = plain;
        zv::PieceCipherEncode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), key.data(), keyLength);
        EXPECT_EQ(bytes, c.enciphered);
        bytes = c.enciphered;
        zv::PieceCipherDecode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), key.data(), keyLength);
        EXPECT_EQ(bytes, plain);
    }
}

} // namespace
