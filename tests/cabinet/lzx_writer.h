// A tiny LZX stream writer for the LZX codec tests: it writes exactly the block headers, tree passes and
// symbols a test asks for, so that streams no encoder would produce (cut runs, empty or over-subscribed
// trees, matches past a frame end, odd filler bytes at a frame start) can be built bit by bit.
#pragma once
#include <cstdint>
#include <vector>

namespace cabtest {

// Canonical codes for lengths 0-16 (0: symbol unused), most significant bit first.
inline std::vector<std::uint32_t> LzxCodes(const std::vector<std::uint8_t>& lengths) {
    unsigned count[17] = {}, next[17] = {};
    for (auto l : lengths)
        ++count[l];
    count[0] = 0;
    for (unsigned len = 1, code = 0; len <= 16; ++len)
        next[len] = code = (code + count[len - 1]) << 1;
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// Lengths of a complete code over `symbols` (at least two) in `size` slots: a balanced tree.
inline std::vector<std::uint8_t> CompleteLengths(std::size_t size, const std::vector<unsigned>& symbols) {
    unsigned bits = 0;
    while ((1u << bits) < symbols.size())
        ++bits;
    const std::size_t shorter = (1u << bits) - symbols.size();
    std::vector<std::uint8_t> lengths(size);
    for (std::size_t i = 0; i < symbols.size(); ++i)
        lengths[symbols[i]] = static_cast<std::uint8_t>(i < shorter ? bits - 1 : bits);
    return lengths;
}

class LzxWriter {
  public:
    explicit LzxWriter(unsigned windowBits)
        : mainPrevious(256 + 8 * Slots(windowBits)), lengthPrevious(249) {}

    static unsigned Slots(unsigned windowBits) {
        static const unsigned slots[] = {30, 32, 34, 36, 38, 42, 50};
        return slots[windowBits - 15];
    }

    // Appends `count` bits of `value`, most significant first, into 16-bit little-endian words.
    void Bits(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            word_ = word_ << 1 | ((value >> i) & 1);
            if (++used_ == 16) {
                bytes_.push_back(static_cast<std::uint8_t>(word_));
                bytes_.push_back(static_cast<std::uint8_t>(word_ >> 8));
                word_ = used_ = 0;
            }
        }
    }
    void Code(const std::vector<std::uint8_t>& lengths, unsigned symbol) {
        Bits(LzxCodes(lengths)[symbol], lengths[symbol]);
    }
    void Byte(std::uint8_t b) { bytes_.push_back(b); } // only between an alignment and the next bits
    void Le32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::size_t BitCount() const { return bytes_.size() * 8 + used_; }

    // Ends a frame's payload: the rest of the current word is padding.
    std::vector<std::uint8_t> EndFrame() {
        if (used_) Bits(0, 16 - used_);
        std::vector<std::uint8_t> out;
        out.swap(bytes_);
        return out;
    }

    // The folder's first header bit, and the translation size when it is 1.
    void Translation(std::uint32_t size) {
        Bits(size != 0, 1);
        if (size) Bits(size, 32);
    }
    void Header(unsigned type, std::uint32_t length) {
        Bits(type, 3);
        Bits(length, 24);
    }

    // One tree pass with the 20-symbol pretree `pre` and the pretree symbols (with their extra bits) as
    // given: for building runs by hand.
    struct PreSymbol {
        unsigned symbol;
        unsigned extra = 0, extraBits = 0;
    };
    void Pass(const std::vector<std::uint8_t>& pre, const std::vector<PreSymbol>& symbols) {
        for (auto l : pre)
            Bits(l, 4);
        for (const auto& s : symbols) {
            Code(pre, s.symbol);
            if (s.extraBits) Bits(s.extra, s.extraBits);
        }
    }
    // A complete pretree in which every symbol has a code.
    static std::vector<std::uint8_t> FullPretree() {
        std::vector<unsigned> all;
        for (unsigned s = 0; s < 20; ++s)
            all.push_back(s);
        return CompleteLengths(20, all);
    }
    // One pass over [first, end) of `lengths`, each sent as a plain change against `previous`.
    void Deltas(std::vector<std::uint8_t>& previous, const std::vector<std::uint8_t>& lengths,
                std::size_t first, std::size_t end) {
        std::vector<PreSymbol> symbols;
        for (std::size_t i = first; i < end; ++i) {
            symbols.push_back({(previous[i] + 17u - lengths[i]) % 17});
            previous[i] = lengths[i];
        }
        Pass(FullPretree(), symbols);
    }
    // The three passes of a verbatim or aligned block's main and length trees.
    void Trees(const std::vector<std::uint8_t>& main, const std::vector<std::uint8_t>& length) {
        Deltas(mainPrevious, main, 0, 256);
        Deltas(mainPrevious, main, 256, main.size());
        Deltas(lengthPrevious, length, 0, length.size());
    }

    // An uncompressed block's header: realigned to the next word (a whole word when already on a word
    // boundary), then R0, R1, R2. Its bytes follow through Byte().
    void Uncompressed(std::uint32_t length, std::uint32_t r0 = 1, std::uint32_t r1 = 1,
                      std::uint32_t r2 = 1) {
        Header(3, length);
        Bits(0, 16 - used_);
        Le32(r0);
        Le32(r1);
        Le32(r2);
    }

    std::vector<std::uint8_t> mainPrevious, lengthPrevious; // the decoder's delta base

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t word_ = 0;
    unsigned used_ = 0;
};

} // namespace cabtest
