// A tiny deflate writer for the MSZIP tests: it writes exactly the block headers, code descriptions and
// symbols a test asks for, so that streams zlib would never produce (invalid tables, odd repeat codes,
// codes that overflow the decoder's table stores) can be built bit by bit.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace cabtest {

class BitWriter {
  public:
    // Appends the low `count` bits of `value`, least significant first (deflate's order for fields).
    void Bits(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            if (used_ == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << used_);
            used_ = (used_ + 1) & 7;
        }
    }
    // Appends a Huffman code, most significant bit first.
    void Code(std::uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;)
            Bits((code >> i) & 1, 1);
    }
    void AlignToByte() { used_ = 0; }
    void Byte(std::uint8_t b) {
        AlignToByte();
        bytes_.push_back(b);
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    unsigned used_ = 0;
};

// Canonical codes for a set of lengths (0: symbol unused).
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
    unsigned count[16] = {}, next[16] = {};
    for (auto l : lengths)
        ++count[l];
    count[0] = 0;
    for (unsigned len = 1, code = 0; len < 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// One entry of a dynamic block's code-length sequence: a symbol 0-18 and, for 16-18, its extra bits.
struct LengthSymbol {
    unsigned symbol;
    unsigned extra = 0;
};

// Writes a dynamic block header. `codeLengthLengths` (19, in symbol order) define the code-length
// code; `sequence` is written with it; HLIT and HDIST are given as counts.
inline void DynamicHeader(BitWriter& w, bool last, unsigned literalCount, unsigned distanceCount,
                          const std::vector<std::uint8_t>& codeLengthLengths,
                          const std::vector<LengthSymbol>& sequence) {
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.Bits(last, 1);
    w.Bits(2, 2);
    w.Bits(literalCount - 257, 5);
    w.Bits(distanceCount - 1, 5);
    w.Bits(19 - 4, 4);
    for (unsigned i = 0; i < 19; ++i)
        w.Bits(codeLengthLengths[order[i]], 3);
    const auto codes = CanonicalCodes(codeLengthLengths);
    for (const auto& s : sequence) {
        w.Code(codes[s.symbol], codeLengthLengths[s.symbol]);
        if (s.symbol == 16) w.Bits(s.extra, 2);
        if (s.symbol == 17) w.Bits(s.extra, 3);
        if (s.symbol == 18) w.Bits(s.extra, 7);
    }
}

// The code-length code used when lengths are written one by one: symbols 0-15 four bits each,
// 16-18 unused.
inline std::vector<std::uint8_t> PlainCodeLengthCode() {
    std::vector<std::uint8_t> l(19, 0);
    for (unsigned s = 0; s < 16; ++s)
        l[s] = 4;
    return l;
}

// A dynamic header that sends the literal/length and distance lengths as they are.
inline void DynamicHeader(BitWriter& w, bool last, const std::vector<std::uint8_t>& literalLengths,
                          const std::vector<std::uint8_t>& distanceLengths) {
    std::vector<LengthSymbol> seq;
    for (auto l : literalLengths)
        seq.push_back({l});
    for (auto l : distanceLengths)
        seq.push_back({l});
    DynamicHeader(w, last, static_cast<unsigned>(literalLengths.size()),
                  static_cast<unsigned>(distanceLengths.size()), PlainCodeLengthCode(), seq);
}

// Writes symbols with a code given by its lengths.
struct HuffmanCode {
    explicit HuffmanCode(std::vector<std::uint8_t> l)
        : lengths(std::move(l)), codes(CanonicalCodes(lengths)) {}
    void Write(BitWriter& w, unsigned symbol) const { w.Code(codes[symbol], lengths[symbol]); }
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> codes;
};

// The fixed code of RFC 1951: literal/length lengths 8, 9, 7, 8; distance codes 5 bits.
inline HuffmanCode FixedLiteralCode() {
    std::vector<std::uint8_t> l(288);
    for (unsigned s = 0; s < 288; ++s)
        l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return HuffmanCode(l);
}
inline HuffmanCode FixedDistanceCode() {
    return HuffmanCode(std::vector<std::uint8_t>(32, 5));
}

// Writes literals, matches and the end of block with a given pair of codes (fixed or dynamic).
struct SymbolWriter {
    BitWriter& w;
    const HuffmanCode& literals;
    const HuffmanCode& distances;

    void Literal(std::uint8_t b) { literals.Write(w, b); }
    void End() { literals.Write(w, 256); }
    void Match(unsigned length, unsigned distance) {
        static const unsigned lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const unsigned lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const unsigned distanceBase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        unsigned i = 28;
        while (lengthBase[i] > length)
            --i;
        literals.Write(w, 257 + i);
        w.Bits(length - lengthBase[i], lengthExtra[i]);
        unsigned d = 29;
        while (distanceBase[d] > distance)
            --d;
        distances.Write(w, d);
        w.Bits(distance - distanceBase[d], d < 4 ? 0 : d / 2 - 1);
    }
};

} // namespace cabtest
