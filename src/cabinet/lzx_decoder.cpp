#include "lzx_decoder.h"

#include "codec_support.h"

namespace {

using cabinet_detail::BitWord;
using cabinet_detail::CodecTag;
using cabinet_detail::CopyMatch;
using cabinet_detail::kWordBits;
using cabinet_detail::Le32;

// ---------------------------------------------------------------------------------------------------
// Format constants
// ---------------------------------------------------------------------------------------------------

constexpr unsigned kMaxSlots = 51;
constexpr unsigned kLiterals = 256;
constexpr unsigned kMaxMainSymbols = kLiterals + 8 * 50; // a 2^21 window has 50 position slots
constexpr unsigned kLengthSymbols = 249;
constexpr unsigned kAlignedSymbols = 8;
constexpr unsigned kPreSymbols = 20;
constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kMinMatch = 2;
constexpr unsigned kMaxMatch = kMinMatch + 7 + kLengthSymbols - 1; // 257
constexpr unsigned kMaxExtraBits = 17;

enum BlockType : unsigned {
    BLOCK_NONE = 0,
    BLOCK_VERBATIM = 1,
    BLOCK_ALIGNED = 2,
    BLOCK_UNCOMPRESSED = 3,
};

// Position slots: slot s covers offsets base(s) - 2 up to base(s + 1) - 3 with extra(s) bits sent after
// the main symbol. Slots 0-2 are the repeated offsets.
struct PositionSlots {
    std::uint32_t base[kMaxSlots + 1];
    std::uint8_t extra[kMaxSlots];
    constexpr PositionSlots() : base(), extra() {
        for (unsigned s = 0; s < kMaxSlots; ++s) {
            extra[s] = static_cast<std::uint8_t>(s < 4 ? 0 : s < 36 ? s / 2 - 1 : kMaxExtraBits);
            base[s + 1] = base[s] + (1u << extra[s]);
        }
    }
};
constexpr PositionSlots kSlots;

// The number of slots a window uses: the fewest (at least 5) whose offsets reach the whole window.
constexpr unsigned SlotsFor(std::uint32_t windowSize) {
    unsigned n = 5;
    while (kSlots.base[n] < windowSize)
        ++n;
    return n;
}
static_assert(SlotsFor(1u << LZX_MIN_WINDOW_BITS) == 30 && SlotsFor(1u << 16) == 32 &&
                  SlotsFor(1u << 17) == 34 && SlotsFor(1u << 18) == 36 && SlotsFor(1u << 19) == 38 &&
                  SlotsFor(1u << 20) == 42 && SlotsFor(1u << LZX_MAX_WINDOW_BITS) == 50,
              "slot counts of the window sizes");
static_assert(kLiterals + 8 * SlotsFor(1u << LZX_MAX_WINDOW_BITS) == kMaxMainSymbols, "main tree size");

// The first kMirrorBytes window positions are written a second time behind the window's end, so that a
// match whose source runs past the last window position reads on from there without a wrap test.
constexpr std::uint32_t kMirrorBytes = kMaxMatch;
constexpr std::uint32_t kWindowSlack = 261; // allocated behind the window: the mirror, rounded up

// ---------------------------------------------------------------------------------------------------
// Decoding tables
//
// Every tree decodes through a table indexed by its first `bits` code bits. Entries are 16 bits:
//
//   15        11 10               0
//  +------------+------------------+
//  |   length   |      symbol      |   leaf: the symbol and its whole code length (0-16 bits)
//  +------------+------------------+
//  |   11111    |       node       |   link: a code longer than `bits` goes on through node `node`
//  +------------+------------------+
//
// A node is a pair of entries in `nodes`, taken for a 0 and a 1 bit; each is again a leaf or a link.
// Codes are canonical (by length, then symbol) and must be complete; a tree whose lengths are all zero
// gets a table of zero entries, so every lookup yields symbol 0 and consumes no bits.
// ---------------------------------------------------------------------------------------------------

using Entry = std::uint16_t;
constexpr unsigned kSymbolBits = 11;
constexpr Entry kSymbolMask = (1u << kSymbolBits) - 1;
constexpr Entry kLink = 0x1Fu << kSymbolBits;
constexpr Entry kUnset = kLink | kSymbolMask; // a link not yet made while a table is built
static_assert(kMaxMainSymbols < kSymbolMask, "symbols and node numbers fit beside the length");
static_assert(kMaxCodeLength < 0x1F, "a leaf's length field never reads as a link");

constexpr Entry Leaf(unsigned symbol, unsigned length) {
    return static_cast<Entry>(symbol | length << kSymbolBits);
}

// A complete code needs one node per code longer than the table bits, less one per table entry they
// hang from, so `kSymbols` nodes always suffice.
template <unsigned kSymbols, unsigned kBits> struct Tree {
    static constexpr unsigned kTableBits = kBits;
    Entry table[1u << kBits];
    Entry nodes[2 * kSymbols];
};
// An 11- or 12-bit main table gained 3 to 4 % on executables but lost up to a quarter on a mixed
// corpus, whose many blocks each rebuild the table.
constexpr unsigned kMainBits = 10;
constexpr unsigned kLengthBits = 8;
constexpr unsigned kAlignedBits = 7;
constexpr unsigned kPreBits = 8;
using MainTree = Tree<kMaxMainSymbols, kMainBits>;
using LengthTree = Tree<kLengthSymbols, kLengthBits>;
using AlignedTree = Tree<kAlignedSymbols, kAlignedBits>;
using PreTree = Tree<kPreSymbols, kPreBits>;
static_assert(sizeof(MainTree::table) == 2 * 1024 && sizeof(LengthTree::table) == 2 * 256 &&
                  sizeof(PreTree::table) == 2 * 256,
              "10-bit main, 8-bit length and pretree tables");
static_assert(kAlignedBits >= 7, "aligned-offset codes (3-bit lengths) always fit the table: no nodes");

constexpr std::uint32_t kEntriesPerWord = sizeof(BitWord) / sizeof(Entry);

// Builds the table of `symbols` code lengths (each 0-16). Fails on a code that is over-subscribed, or
// incomplete without being empty.
bool BuildTable(const std::uint8_t* lengths, unsigned symbols, unsigned bits, Entry* table, Entry* nodes) {
    unsigned count[kMaxCodeLength + 1] = {};
    for (unsigned s = 0; s < symbols; ++s)
        ++count[lengths[s]];
    // Code space in units of a 16-bit code; code[k] is the next code of length k, left-aligned.
    std::uint32_t code[kMaxCodeLength + 1];
    std::uint32_t space = 0, shortEnd = 0;
    for (unsigned k = 1; k <= kMaxCodeLength; ++k) {
        code[k] = space;
        space += count[k] << (kMaxCodeLength - k);
        if (k == bits) shortEnd = space >> (kMaxCodeLength - bits);
    }
    if (space == 0) {
        memset(table, 0, sizeof(Entry) << bits);
        return true;
    }
    if (space != 1u << kMaxCodeLength) return false;
    // Canonical codes put every code longer than the table bits behind the short ones.
    for (std::uint32_t i = shortEnd; i < (1u << bits); ++i)
        table[i] = kUnset;
    unsigned used = 0;
    for (unsigned s = 0; s < symbols; ++s) {
        const unsigned k = lengths[s];
        if (k == 0) continue;
        const std::uint32_t c = code[k];
        code[k] += 1u << (kMaxCodeLength - k);
        const std::uint32_t index = c >> (kMaxCodeLength - bits);
        if (k <= bits) {
            // A short code fills a run of 2^(bits - k) entries aligned to its length: whole words at a
            // time where the run holds one.
            const std::uint32_t run = 1u << (bits - k);
            const Entry leaf = Leaf(s, k);
            if (run >= kEntriesPerWord) {
                const BitWord word = leaf * (~BitWord{0} / 0xFFFF);
                for (std::uint32_t i = 0; i < run; i += kEntriesPerWord)
                    __builtin_memcpy(table + index + i, &word, sizeof word);
            } else {
                for (std::uint32_t i = 0; i < run; ++i)
                    table[index + i] = leaf;
            }
            continue;
        }
        Entry* slot = &table[index];
        for (unsigned j = kMaxCodeLength - bits; j-- > kMaxCodeLength - k;) {
            if (*slot == kUnset) {
                nodes[2 * used] = nodes[2 * used + 1] = kUnset;
                *slot = static_cast<Entry>(kLink | used++);
            }
            slot = &nodes[2 * (*slot & kSymbolMask) + ((c >> j) & 1)];
        }
        *slot = Leaf(s, k);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Bit input
//
// The stream is a series of 16-bit little-endian words, read most significant bit first. The buffer
// holds its next `count` bits at the top. The payload reads as if followed by 4 zero bytes (the
// extended end); loading a word that starts at or beyond the extended end sets the error flag, which
// fails the frame, and supplies zeros.
//
// Two refills:
//  - Fill (checked): after every take, whole words are loaded until at least kKeptBits bits are held,
//    which also makes every load happen where a 32-bit reader that keeps 17 to 32 bits would make it,
//    so a stream fails exactly where such a reader runs out of words.
//  - RefillFast (unchecked, fast loop only): tops the buffer up from the payload without a bound test.
//    On a 64-bit host one unaligned 8-byte load gives at least 48 bits; with a 32-bit buffer (the
//    Win32 stub) whole words are loaded as in Fill.
// ---------------------------------------------------------------------------------------------------

constexpr bool kWide = kWordBits == 64;
constexpr unsigned kKeptBits = kMaxExtraBits; // the most bits one take asks for
constexpr std::uint32_t kExtendedBytes = 4;
static_assert(kKeptBits >= kMaxCodeLength, "a kept buffer always holds a whole code");
static_assert(kKeptBits + 16 - 1 <= kWordBits, "a load below fewer than kKeptBits bits always fits");

struct BitReader {
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t at; // offset of the next word to load
    BitWord bits;
    unsigned count;
    bool error;

    void LoadWord() {
        unsigned word = 0;
        if (at >= size + kExtendedBytes) {
            error = true;
        } else {
            if (at < size) word = data[at];
            if (at + 1 < size) word |= data[at + 1] << 8;
            at += 2;
        }
        bits |= static_cast<BitWord>(word) << (kWordBits - 16 - count);
        count += 16;
    }
    void Fill() {
        while (count < kKeptBits)
            LoadWord();
    }
    void Start(std::uint32_t offset) {
        at = offset;
        bits = 0;
        count = 0;
        Fill();
    }
    // n is 1 to 17.
    unsigned Take(unsigned n) {
        const auto v = static_cast<unsigned>(bits >> (kWordBits - n));
        bits <<= n;
        count -= n;
        Fill();
        return v;
    }
    // Where a reader holding at most 32 bits would stand: the words beyond those were loaded early.
    std::uint32_t ReadPosition() const { return at - 2 * ((count - kKeptBits) / 16); }
};

template <class T> ZV_ALWAYS_INLINE Entry Lookup(const T& tree, BitWord bits) {
    Entry e = tree.table[bits >> (kWordBits - T::kTableBits)];
    if (e >= kLink) {
        BitWord rest = bits << T::kTableBits;
        do {
            e = tree.nodes[2 * (e & kSymbolMask) + (rest >> (kWordBits - 1))];
            rest <<= 1;
        } while (e >= kLink);
    }
    return e;
}

template <class T> unsigned DecodeChecked(BitReader& b, const T& tree) {
    const Entry e = Lookup(tree, b.bits);
    const unsigned n = e >> kSymbolBits;
    b.bits <<= n;
    b.count -= n;
    b.Fill();
    return e & kSymbolMask;
}

ZV_ALWAYS_INLINE void RefillFast(const std::uint8_t*& in, BitWord& bits, unsigned& count) {
    if constexpr (kWide) {
        // The four words at `in`, first word on top. Bits below the count are the stream's next ones, the
        // same bits the next refill ORs in again.
        std::uint64_t v;
        __builtin_memcpy(&v, in, 8);
        v = v >> 32 | v << 32;
        v = (v >> 16 & 0x0000FFFF0000FFFFull) | (v & 0x0000FFFF0000FFFFull) << 16;
        bits |= static_cast<BitWord>(v >> count); // count is at most 63 here
        const unsigned words = (kWordBits - 1 - count) >> 4;
        in += 2 * words;
        count += 16 * words;
    } else {
        while (count < kKeptBits) {
            bits |= static_cast<BitWord>(in[0] | in[1] << 8) << (kWordBits - 16 - count);
            in += 2;
            count += 16;
        }
    }
}
// Bits a fast refill guarantees, and the bytes it may advance and read.
constexpr unsigned kFastRefillBits = kWide ? kWordBits - 16 : kKeptBits;
constexpr unsigned kFastRefillAdvance = kWide ? 6 : 4;
constexpr unsigned kFastRefillReach = kWide ? 8 : 4;

// ---------------------------------------------------------------------------------------------------
// Decoder state
// ---------------------------------------------------------------------------------------------------

struct LzxState {
    MainTree main;
    LengthTree length;
    AlignedTree aligned;
    PreTree pre;
    // Current lengths; while a block's trees are read they are also the delta base.
    std::uint8_t mainLengths[kMaxMainSymbols];
    std::uint8_t lengthLengths[kLengthSymbols];
    std::uint8_t* window; // windowSize + kWindowSlack bytes
    std::uint32_t windowSize;
    unsigned mainSymbols;
    std::uint32_t r0, r1, r2;
    std::uint32_t position; // where the next byte goes, 0 to windowSize - 1
    unsigned blockType;
    std::uint32_t blockLength;
    std::uint32_t blockRemaining;
    bool headerDue;
    bool translationHeaderDue;
    std::uint32_t translationSize; // 0: no translation
    std::uint32_t translationPosition;
    std::uint32_t frames; // frames decoded in this folder
};

constexpr std::uint32_t kLzxTag = CodecTag('L', 'D', 'I', 'C');

struct LzxCodec {
    std::uint32_t tag; // "LDIC" in memory
    CabinetRelease release;
    CabinetAllocate allocate;
    std::uint32_t maxBlock;
    LzxState* state;
    std::uint32_t second; // the parameter record's second word, kept but not read
};

LzxCodec* CodecOf(void* handle) {
    return cabinet_detail::TaggedCodec<LzxCodec>(handle, kLzxTag);
}

ZV_ALWAYS_INLINE void Put(LzxState& st, std::uint32_t at, std::uint8_t v) {
    st.window[at] = v;
    if (at < kMirrorBytes) st.window[at + st.windowSize] = v;
}

// ---------------------------------------------------------------------------------------------------
// Block headers
// ---------------------------------------------------------------------------------------------------

// Reads code lengths for symbols [first, end) of `lengths`, each sent as a change against the length
// it had (a 20-symbol pretree first). Runs that pass `end` stop there.
bool ReadLengths(LzxState& st, BitReader& b, std::uint8_t* lengths, unsigned first, unsigned end) {
    std::uint8_t pre[kPreSymbols];
    for (unsigned i = 0; i < kPreSymbols; ++i)
        pre[i] = static_cast<std::uint8_t>(b.Take(4));
    if (!BuildTable(pre, kPreSymbols, kPreBits, st.pre.table, st.pre.nodes)) return false;
    for (unsigned i = first; i < end;) {
        const unsigned p = DecodeChecked(b, st.pre);
        if (p <= 16) {
            lengths[i] = static_cast<std::uint8_t>((lengths[i] + 17 - p) % 17);
            ++i;
            continue;
        }
        unsigned run, value = 0;
        if (p == 17) {
            run = 4 + b.Take(4);
        } else if (p == 18) {
            run = 20 + b.Take(5);
        } else {
            run = 4 + b.Take(1);
            const unsigned q = DecodeChecked(b, st.pre);
            if (q > 16) return false; // a change has no meaning beyond 16
            value = (lengths[i] + 17 - q) % 17;
        }
        if (run > end - i) run = end - i;
        for (; run; --run)
            lengths[i++] = static_cast<std::uint8_t>(value);
    }
    return !b.error;
}

// Reads the header of the next LZX block. `rawAt` is the byte position in the payload of an
// uncompressed block's bytes (its filler byte is skipped here, before the bit input starts again).
bool ReadBlockHeader(LzxState& st, BitReader& b, std::uint32_t& rawAt) {
    const std::uint32_t extendedEnd = b.size + kExtendedBytes;
    if (st.translationHeaderDue) {
        st.translationHeaderDue = false;
        if (b.Take(1)) {
            const std::uint32_t high = b.Take(16);
            st.translationSize = high << 16 | b.Take(16);
        }
    }
    if (st.blockType == BLOCK_UNCOMPRESSED) {
        if ((st.blockLength & 1) && rawAt < extendedEnd) ++rawAt;
        st.blockType = BLOCK_NONE;
        b.Start(rawAt);
    }
    const unsigned type = b.Take(3);
    std::uint32_t length = b.Take(8) << 16;
    length |= b.Take(8) << 8;
    length |= b.Take(8);
    if (type == BLOCK_ALIGNED) {
        std::uint8_t aligned[kAlignedSymbols];
        for (unsigned i = 0; i < kAlignedSymbols; ++i)
            aligned[i] = static_cast<std::uint8_t>(b.Take(3));
        if (!BuildTable(aligned, kAlignedSymbols, kAlignedBits, st.aligned.table, st.aligned.nodes))
            return false;
    }
    if (type == BLOCK_VERBATIM || type == BLOCK_ALIGNED) {
        if (!ReadLengths(st, b, st.mainLengths, 0, kLiterals) ||
            !ReadLengths(st, b, st.mainLengths, kLiterals, st.mainSymbols) ||
            !BuildTable(st.mainLengths, st.mainSymbols, kMainBits, st.main.table, st.main.nodes) ||
            !ReadLengths(st, b, st.lengthLengths, 0, kLengthSymbols) ||
            !BuildTable(st.lengthLengths, kLengthSymbols, kLengthBits, st.length.table, st.length.nodes))
            return false;
    } else if (type == BLOCK_UNCOMPRESSED) {
        // Realign to the word boundary after the bits read; on a boundary a whole word is skipped.
        if (b.error) return false;
        rawAt = b.ReadPosition() - 2;
        std::uint8_t r[12] = {};
        if (rawAt + sizeof r > extendedEnd) return false;
        for (unsigned i = 0; i < sizeof r; ++i)
            if (rawAt + i < b.size) r[i] = b.data[rawAt + i];
        rawAt += sizeof r;
        st.r0 = Le32(r);
        st.r1 = Le32(r + 4);
        st.r2 = Le32(r + 8);
    } else {
        return false;
    }
    if (b.error) return false;
    st.blockType = type;
    st.blockLength = length;
    st.blockRemaining = length;
    st.headerDue = false;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Verbatim and aligned-offset blocks
//
// A chunk of window positions [position, end) is decoded in three parts: positions below kMirrorBytes
// one symbol at a time with the mirror written too (a match may carry the position past it); then the
// fast loop while its margins hold; then the checked tail, one symbol at a time again.
// ---------------------------------------------------------------------------------------------------

// Decodes one symbol with every bound checked, writing the mirror where needed.
bool DecodeSymbolChecked(LzxState& st, BitReader& b, std::uint32_t& position, std::uint32_t end,
                         bool aligned) {
    if (b.ReadPosition() >= b.size + kExtendedBytes) return false;
    const unsigned m = DecodeChecked(b, st.main);
    if (m < kLiterals) {
        Put(st, position++, static_cast<std::uint8_t>(m));
        return !b.error;
    }
    const unsigned slot = (m - kLiterals) >> 3;
    unsigned length = (m & 7) + kMinMatch;
    if ((m & 7) == 7) length += DecodeChecked(b, st.length);
    std::uint32_t offset;
    if (slot == 0) {
        offset = st.r0;
    } else if (slot < 3) {
        std::uint32_t& r = slot == 1 ? st.r1 : st.r2;
        offset = r;
        r = st.r0;
        st.r0 = offset;
    } else {
        const unsigned extra = kSlots.extra[slot];
        offset = kSlots.base[slot] - 2;
        if (aligned && extra >= 3) {
            if (extra > 3) offset += b.Take(extra - 3) << 3;
            offset += DecodeChecked(b, st.aligned);
        } else if (extra) {
            offset += b.Take(extra);
        }
        st.r2 = st.r1;
        st.r1 = st.r0;
        st.r0 = offset;
    }
    if (length > end - position || b.error) return false;
    std::uint32_t from = (position - offset) & (st.windowSize - 1);
    if (position >= kMirrorBytes) {
        // Frames of long runs have payloads too short for the fast loop: copy as it does.
        CopyMatch(st.window + position, st.window + from, length);
        position += length;
        return true;
    }
    for (; length; --length)
        Put(st, position++, st.window[from++]);
    return true;
}

// Margins of the fast loop, from one iteration's worst case:
//  - output: the longest match (the mirror is never written: the loop starts at kMirrorBytes or later);
//  - input: with a 64-bit buffer an iteration refills at its top (main code and length code, 32 bits)
//    and before the offset bits (17 verbatim, or 14 and a 7-bit aligned code); a 32-bit buffer also
//    refills before the length code and before the aligned code. Each refill advances at most
//    kFastRefillAdvance bytes and reads kFastRefillReach bytes from where it starts.
constexpr unsigned kRefillsPerIteration = kWide ? 2 : 4;
constexpr std::uint32_t kFastOutputMargin = kMaxMatch;
constexpr std::uint32_t kFastInputMargin = (kRefillsPerIteration - 1) * kFastRefillAdvance + kFastRefillReach;
static_assert(!kWide || kFastRefillBits >= 2 * kMaxCodeLength, "one refill covers the main and length codes");
static_assert(!kWide || (kFastRefillBits >= kMaxExtraBits && kFastRefillBits >= kMaxExtraBits - 3 + 7),
              "and one the offset bits with an aligned code");
static_assert(kFastRefillBits >= kMaxExtraBits, "every refill covers one code or one run of extra bits");

std::uint32_t DecodeFast(LzxState& st, BitReader& b, std::uint32_t position, std::uint32_t end,
                         bool aligned) {
    if (end - position < kFastOutputMargin || b.at > b.size || b.size - b.at < kFastInputMargin)
        return position;
    const std::uint8_t* in = b.data + b.at;
    const std::uint8_t* const inLimit = b.data + b.size - kFastInputMargin;
    BitWord bits = b.bits;
    unsigned count = b.count;
    std::uint8_t* const window = st.window;
    std::uint8_t* out = window + position;
    std::uint8_t* const outLimit = window + end - kFastOutputMargin;
    const std::uint32_t mask = st.windowSize - 1;
    std::uint32_t r0 = st.r0, r1 = st.r1, r2 = st.r2;
    const MainTree& mainTree = st.main;
    const LengthTree& lengthTree = st.length;
    const AlignedTree& alignedTree = st.aligned;
    while (out <= outLimit && in <= inLimit) {
        // A 64-bit buffer still holds the main and length codes after a literal or two: refilling only
        // below that keeps the load and shifts out of most literals' path.
        if (!kWide || count < 2 * kMaxCodeLength) RefillFast(in, bits, count);
        Entry e = Lookup(mainTree, bits);
        unsigned n = e >> kSymbolBits;
        bits <<= n;
        count -= n;
        const unsigned m = e & kSymbolMask;
        if (m < kLiterals) {
            *out++ = static_cast<std::uint8_t>(m);
            continue;
        }
        const unsigned slot = (m - kLiterals) >> 3;
        unsigned length = (m & 7) + kMinMatch;
        if ((m & 7) == 7) {
            if (!kWide) RefillFast(in, bits, count);
            e = Lookup(lengthTree, bits);
            n = e >> kSymbolBits;
            bits <<= n;
            count -= n;
            length += e & kSymbolMask;
        }
        std::uint32_t offset;
        if (slot < 3) {
            if (slot == 0) {
                offset = r0;
            } else if (slot == 1) {
                offset = r1;
                r1 = r0;
                r0 = offset;
            } else {
                offset = r2;
                r2 = r0;
                r0 = offset;
            }
        } else {
            RefillFast(in, bits, count);
            unsigned extra = kSlots.extra[slot];
            offset = kSlots.base[slot] - 2;
            if (aligned && extra >= 3) {
                extra -= 3;
                offset += static_cast<std::uint32_t>(bits >> 1 >> (kWordBits - 1 - extra)) << 3;
                bits <<= extra;
                count -= extra;
                if (!kWide) RefillFast(in, bits, count);
                e = Lookup(alignedTree, bits);
                n = e >> kSymbolBits;
                bits <<= n;
                count -= n;
                offset += e & kSymbolMask;
            } else {
                offset += static_cast<std::uint32_t>(bits >> 1 >> (kWordBits - 1 - extra));
                bits <<= extra;
                count -= extra;
            }
            r2 = r1;
            r1 = r0;
            r0 = offset;
        }
        const std::uint32_t at = static_cast<std::uint32_t>(out - window);
        CopyMatch(out, window + ((at - offset) & mask), length);
        out += length;
    }
    st.r0 = r0;
    st.r1 = r1;
    st.r2 = r2;
    // Back to the checked reader: drop the bits an 8-byte load left below the count (32-bit word loads
    // leave none), then keep its minimum.
    if constexpr (kWide) bits &= count ? ~(~BitWord{0} >> count) : 0;
    b.at = static_cast<std::uint32_t>(in - b.data);
    b.bits = bits;
    b.count = count;
    b.Fill();
    return static_cast<std::uint32_t>(out - window);
}

bool DecodeCompressedChunk(LzxState& st, BitReader& b, std::uint32_t end) {
    const bool aligned = st.blockType == BLOCK_ALIGNED;
    std::uint32_t position = st.position;
    bool ok = true;
    while (ok && position < end && position < kMirrorBytes)
        ok = DecodeSymbolChecked(st, b, position, end, aligned);
    if (ok && position < end) position = DecodeFast(st, b, position, end, aligned);
    while (ok && position < end)
        ok = DecodeSymbolChecked(st, b, position, end, aligned);
    st.position = position;
    return ok;
}

// Copies an uncompressed block's bytes from the payload; the 4 bytes after the payload read as zeros.
bool CopyUncompressedChunk(LzxState& st, const BitReader& b, std::uint32_t& rawAt, std::uint32_t n) {
    if (rawAt > b.size + kExtendedBytes || n > b.size + kExtendedBytes - rawAt) return false;
    std::uint8_t* out = st.window + st.position;
    const std::uint32_t real = rawAt >= b.size ? 0 : (b.size - rawAt < n ? b.size - rawAt : n);
    if (real) memcpy(out, b.data + rawAt, real);
    memset(out + real, 0, n - real);
    if (st.position < kMirrorBytes) {
        const std::uint32_t mirrorEnd = st.position + n < kMirrorBytes ? st.position + n : kMirrorBytes;
        memcpy(st.window + st.windowSize + st.position, out, mirrorEnd - st.position);
    }
    rawAt += n;
    st.position += n;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------------

bool DecodeFrame(LzxState& st, const std::uint8_t* in, std::uint32_t inSize, std::uint32_t wanted) {
    // A frame lies in one run of window positions; only a damaged cabinet has blocks that break this.
    if (wanted > st.windowSize - st.position) return false;
    BitReader b = {in, inSize, 0, 0, 0, false};
    std::uint32_t rawAt = 0;
    // An uncompressed block in progress goes on byte by byte from the payload's start.
    if (st.blockType != BLOCK_UNCOMPRESSED) b.Start(0);
    while (wanted) {
        if (st.headerDue && !ReadBlockHeader(st, b, rawAt)) return false;
        const std::uint32_t n = st.blockRemaining < wanted ? st.blockRemaining : wanted;
        const bool ok = st.blockType == BLOCK_UNCOMPRESSED ? CopyUncompressedChunk(st, b, rawAt, n)
                                                           : DecodeCompressedChunk(st, b, st.position + n);
        if (!ok) return false;
        st.blockRemaining -= n;
        wanted -= n;
        if (st.blockRemaining == 0) st.headerDue = true;
    }
    return true;
}

// Undoes the encoder's call translation on an output frame of n bytes that starts at translation
// position `start`: a 0xE8 operand below the file size was made absolute from the call's own position.
void UndoCallTranslation(std::uint8_t* data, std::uint32_t n, std::uint32_t start, std::uint32_t fileSize) {
    // The last operand must end 6 bytes before the frame end, so no candidate lies in the last 10.
    if (n <= 10) return;
    const std::uint32_t limit = n - 10;
    constexpr BitWord kOnes = ~BitWord{0} / 0xFF;
    for (std::uint32_t i = 0; i < limit;) {
        // Whole words without an 0xE8 byte are passed over at once (a zero byte of word ^ E8E8...).
        if (limit - i >= sizeof(BitWord)) {
            BitWord w;
            __builtin_memcpy(&w, data + i, sizeof w);
            w ^= kOnes * 0xE8;
            if (((w - kOnes) & ~w & kOnes * 0x80) == 0) {
                i += sizeof(BitWord);
                continue;
            }
        }
        if (data[i] != 0xE8) {
            ++i;
            continue;
        }
        const std::uint32_t current = start + i;
        std::uint32_t v = Le32(data + i + 1);
        if (v < fileSize)
            v -= current;
        else if (static_cast<std::int32_t>(v) < 0 &&
                 // cppcheck-suppress knownConditionTrueFalse ; cppcheck 2.10 misjudges it (false for -1 at 0)
                 0u - v <= current)
            v += fileSize;
        __builtin_memcpy(data + i + 1, &v, 4);
        i += 5;
    }
}
constexpr std::uint32_t kTranslatedFrames = 32768;

void ResetState(LzxState& st) {
    memset(st.mainLengths, 0, sizeof st.mainLengths);
    memset(st.lengthLengths, 0, sizeof st.lengthLengths);
    st.r0 = st.r1 = st.r2 = 1;
    st.position = 0;
    st.blockType = BLOCK_NONE;
    st.blockLength = 0;
    st.blockRemaining = 0;
    st.headerDue = true;
    st.translationHeaderDue = true;
    st.translationSize = 0;
    st.translationPosition = 0;
    st.frames = 0;
}

} // namespace

CodecResult LzxCreate(std::uint32_t* maxBlock, const CodecParameter& parameter, CabinetAllocate allocate,
                      CabinetRelease release, std::uint32_t* compressedSize, void** handle) {
    const std::uint32_t windowSize = parameter.first;
    const bool powerOfTwo = windowSize != 0 && (windowSize & (windowSize - 1)) == 0;
    if (powerOfTwo && (windowSize < 1u << LZX_MIN_WINDOW_BITS || windowSize > 1u << LZX_MAX_WINDOW_BITS))
        return CODEC_BAD_PARAMETER;
    *compressedSize = *maxBlock + LZX_PAYLOAD_SLACK;
    if (!handle) return CODEC_OK;
    *handle = nullptr;
    if (!powerOfTwo) return CODEC_NO_MEMORY;
    auto* codec = static_cast<LzxCodec*>(allocate(sizeof(LzxCodec)));
    auto* state = codec ? static_cast<LzxState*>(allocate(sizeof(LzxState))) : nullptr;
    auto* window = state ? static_cast<std::uint8_t*>(allocate(windowSize + kWindowSlack)) : nullptr;
    if (!window) {
        if (state) release(state);
        if (codec) release(codec);
        return CODEC_NO_MEMORY;
    }
    // A damaged stream may copy from positions never written; they read as zeros, not as old heap.
    memset(window, 0, windowSize + kWindowSlack);
    state->window = window;
    state->windowSize = windowSize;
    state->mainSymbols = kLiterals + 8 * SlotsFor(windowSize);
    ResetState(*state);
    *codec = {kLzxTag, release, allocate, *maxBlock, state, parameter.second};
    *handle = codec;
    return CODEC_OK;
}

CodecResult LzxDecompress(void* handle, const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                          std::uint32_t* outSize) {
    LzxCodec* codec = CodecOf(handle);
    if (!codec) return CODEC_BAD_HANDLE;
    const std::uint32_t wanted = *outSize;
    if (wanted > codec->maxBlock) return CODEC_BAD_SIZE;
    LzxState& st = *codec->state;
    const std::uint32_t frame = st.frames++;
    *outSize = 0;
    const std::uint32_t start = st.position;
    if (!DecodeFrame(st, in, inSize, wanted)) return CODEC_BAD_DATA;
    memcpy(out, st.window + start, wanted);
    st.position &= st.windowSize - 1;
    if (st.translationSize && frame < kTranslatedFrames) {
        UndoCallTranslation(out, wanted, st.translationPosition, st.translationSize);
        st.translationPosition += wanted;
    }
    *outSize = wanted;
    return CODEC_OK;
}

CodecResult LzxReset(void* handle) {
    LzxCodec* codec = CodecOf(handle);
    if (!codec) return CODEC_BAD_HANDLE;
    ResetState(*codec->state);
    return CODEC_OK;
}

CodecResult LzxDestroy(void* handle) {
    LzxCodec* codec = CodecOf(handle);
    if (!codec) return CODEC_BAD_HANDLE;
    const CabinetRelease release = codec->release;
    codec->tag = 0;
    release(codec->state->window);
    release(codec->state);
    release(codec);
    return CODEC_OK;
}
