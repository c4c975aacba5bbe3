#include "mszip_decoder.h"

#include "codec_support.h"

namespace {

using cabinet_detail::BitWord;
using cabinet_detail::CodecTag;
using cabinet_detail::CopyBytes;
using cabinet_detail::kWordBits;
using cabinet_detail::Le16;
using cabinet_detail::LowBits;

// ---------------------------------------------------------------------------------------------------
// Table entries
//
// Every table is an array of packed 32-bit entries:
//
//   31               16 15        8 7         0
//  +-------------------+-----------+-----------+
//  |       value       |    op     |   bits    |
//  +-------------------+-----------+-----------+
//
//  bits   code bits this entry consumes (for a sub-table link: the width of the table holding it)
//  op     0-13   length or distance: value is the base, op the number of extra bits
//         15     end of block
//         16     literal: value is the byte (or, in the code-length table, the symbol)
//         17-31  link: the sub-table starting at store index `value`, indexed by the next op - 16 bits
//         99     invalid code
// ---------------------------------------------------------------------------------------------------

constexpr unsigned kOpEndOfBlock = 15;
constexpr unsigned kOpLiteral = 16;
constexpr unsigned kOpLinkBase = 16;
constexpr unsigned kOpInvalid = 99;

constexpr std::uint32_t Entry(unsigned bits, unsigned op, unsigned value) {
    return value << 16 | op << 8 | bits;
}
constexpr unsigned EntryBits(std::uint32_t e) {
    return e & 0xFF;
}
constexpr unsigned EntryOp(std::uint32_t e) {
    return (e >> 8) & 0xFF;
}
constexpr unsigned EntryValue(std::uint32_t e) {
    return e >> 16;
}
constexpr bool IsLink(std::uint32_t e) {
    return EntryOp(e) - (kOpLinkBase + 1) < 15u;
}
constexpr std::uint32_t kInvalidEntry = Entry(0, kOpInvalid, 0);

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLiteralLengthSymbols = 288; // 286 and 287 exist only in the fixed code
constexpr unsigned kCodeLengthSymbols = 19;
constexpr unsigned kMaxDynamicLiteralLength = 286;
constexpr unsigned kMaxDynamicDistance = 30;

// Lookup widths of the first-level tables, and the stores the tables are laid out in. The stores are
// limits of the format as this decoder accepts it: a dynamic code whose tables need more entries fails
// even where RFC 1951 would allow it (a complete 286-symbol code can need 852 literal/length entries).
constexpr unsigned kLiteralLengthLookupBits = 9;
constexpr unsigned kDistanceLookupBits = 6;
constexpr unsigned kCodeLengthLookupBits = 7;
constexpr unsigned kLiteralLengthStore = 800; // shared by the code-length table, which is done first
constexpr unsigned kDistanceStore = 150;
constexpr unsigned kFixedLiteralLengthBits = 9; // fixed code lengths are 7 to 9: one level
constexpr unsigned kFixedLiteralLengthStore = 520;
constexpr unsigned kFixedDistanceBits = 5;
constexpr unsigned kFixedDistanceStore = 32;
static_assert((1u << kLiteralLengthLookupBits) <= kLiteralLengthStore, "first level must fit its store");
static_assert((1u << kCodeLengthLookupBits) <= kLiteralLengthStore, "first level must fit its store");
static_assert((1u << kDistanceLookupBits) <= kDistanceStore, "first level must fit its store");
static_assert((1u << kFixedLiteralLengthBits) <= kFixedLiteralLengthStore, "fixed code is one level");
static_assert((1u << kFixedDistanceBits) <= kFixedDistanceStore, "fixed code is one level");
// Sub-tables are never wider than the lookup bits, so a code of 15 bits needs at most 1 + ceil(9 / 6)
// levels with a 6-bit first level, and 2 with a 9-bit one.
constexpr unsigned kMaxTableLevels = 3;

// Length symbols 257-287 and distance symbols 0-31: bases and extra bits. The last two of each can
// only be reached through the fixed code and are invalid.
constexpr std::uint16_t kLengthBase[31] = {3,  4,   5,   6,   7,   8,   9,   10, 11, 13, 15,
                                           17, 19,  23,  27,  31,  35,  43,  51, 59, 67, 83,
                                           99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr std::uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,          2,         2,
                                           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, kOpInvalid, kOpInvalid};
constexpr std::uint16_t kDistanceBase[32] = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
constexpr std::uint8_t kDistanceExtra[32] = {0,  0,  0,  0,  1,  1,  2,  2,  3,          3,         4,
                                             4,  5,  5,  6,  6,  7,  7,  8,  8,          9,         9,
                                             10, 10, 11, 11, 12, 12, 13, 13, kOpInvalid, kOpInvalid};
constexpr unsigned kMaxLengthExtra = 5;
constexpr unsigned kMaxDistanceExtra = 13;
constexpr unsigned kMaxMatch = 258;

constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// How symbols of one table become entries: symbols below the literal limit are literals (256 is the end
// of block); the others take base and extra bits from the arrays, indexed from the limit.
struct SymbolKind {
    unsigned literalLimit;
    const std::uint16_t* base;
    const std::uint8_t* extra;
};
constexpr SymbolKind kLiteralLengthKind = {257, kLengthBase, kLengthExtra};
constexpr SymbolKind kDistanceKind = {0, kDistanceBase, kDistanceExtra};
constexpr SymbolKind kCodeLengthKind = {kCodeLengthSymbols, nullptr, nullptr};

std::uint32_t SymbolEntry(const SymbolKind& kind, unsigned symbol, unsigned bits) {
    if (symbol < kind.literalLimit)
        return symbol == 256 ? Entry(bits, kOpEndOfBlock, 0) : Entry(bits, kOpLiteral, symbol);
    const unsigned i = symbol - kind.literalLimit;
    if (kind.extra[i] == kOpInvalid) return kInvalidEntry;
    return Entry(bits, kind.extra[i], kind.base[i]);
}

unsigned Reverse(unsigned code, unsigned bits) {
    unsigned r = 0;
    for (; bits != 0; --bits, code >>= 1)
        r = r << 1 | (code & 1);
    return r;
}

// A decoding table: its first level at the start of `entries`, indexed by `bits` bits.
struct Table {
    const std::uint32_t* entries;
    unsigned bits;
};

// Builds a canonical code's table into `store`. The first level is `lookupBits` wide, raised to the
// shortest and lowered to the longest length. A longer code opens a sub-table after the bits already
// indexed; its width starts at the code's remaining length and grows one bit at a time while the codes
// still to be placed at each further length would leave patterns of that width unused, but never past
// the lookup bits nor past the longest length. Fails on an over-subscribed code, on an incomplete one
// (unless it is a single one-bit code, or `allowIncomplete`), and when the store is too small.
// All lengths 0 build an empty table: one invalid entry behind 0 lookup bits, so decoding from it fails.
bool BuildTable(const std::uint8_t* lengths, unsigned symbols, const SymbolKind& kind, unsigned lookupBits,
                std::uint32_t* store, unsigned storeSize, bool allowIncomplete, unsigned* tableBits) {
    unsigned count[kMaxCodeBits + 1] = {};
    for (unsigned s = 0; s < symbols; ++s)
        ++count[lengths[s]];
    count[0] = 0;
    unsigned shortest = 1, longest = kMaxCodeBits;
    while (shortest <= kMaxCodeBits && count[shortest] == 0)
        ++shortest;
    if (shortest > kMaxCodeBits) {
        store[0] = kInvalidEntry;
        *tableBits = 0;
        return true;
    }
    while (count[longest] == 0)
        --longest;
    unsigned root = lookupBits < shortest ? shortest : lookupBits;
    if (root > longest) root = longest;

    int unused = 1; // code space left, in units of the current length
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
        unused = 2 * unused - static_cast<int>(count[len]);
        if (unused < 0) return false;
    }
    if (unused > 0 && longest != 1 && !allowIncomplete) return false;
    if ((1u << root) > storeSize) return false;

    // Symbols in canonical order: by length, then by symbol.
    unsigned next[kMaxCodeBits + 2];
    next[1] = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len)
        next[len + 1] = next[len] + count[len];
    const unsigned codes = next[kMaxCodeBits + 1];
    std::uint16_t sorted[kLiteralLengthSymbols];
    for (unsigned s = 0; s < symbols; ++s)
        if (lengths[s]) sorted[next[lengths[s]]++] = static_cast<std::uint16_t>(s);

    // Only an incomplete code leaves entries that no symbol takes; it never needs a sub-table.
    if (unused > 0)
        for (unsigned i = 0; i < (1u << root); ++i)
            store[i] = kInvalidEntry;

    struct Level {
        unsigned start; // store index of the table
        unsigned drop;  // code bits indexed before it
        unsigned width; // its index bits
        unsigned key;   // the low `drop` bits of the codes it serves
    } level[kMaxTableLevels] = {{0, 0, root, 0}, {}, {}};
    unsigned depth = 1, used = 1u << root;
    unsigned code = 0, len = shortest, leftAtLength = count[shortest];
    for (unsigned i = 0; i < codes; ++i, ++code, --leftAtLength) {
        while (leftAtLength == 0) {
            code <<= 1;
            leftAtLength = count[++len];
        }
        const unsigned reversed = Reverse(code, len); // deflate sends codes most significant bit first
        unsigned h = 0;
        while (len > level[h].drop + level[h].width) {
            const unsigned drop = level[h].drop + level[h].width;
            const unsigned key = reversed & ((1u << drop) - 1);
            if (h + 1 < depth && level[h + 1].key == key) {
                ++h;
                continue;
            }
            if (h + 1 >= kMaxTableLevels) return false;
            const unsigned limit = root < longest - drop ? root : longest - drop;
            unsigned width = len - drop;
            unsigned patterns = 1u << width;
            if (patterns > leftAtLength && width < limit) {
                patterns -= leftAtLength;
                while (++width < limit) {
                    patterns <<= 1;
                    if (patterns <= count[drop + width]) break;
                    patterns -= count[drop + width];
                }
            }
            if (used + (1u << width) > storeSize) return false;
            store[level[h].start + (key >> level[h].drop)] = Entry(level[h].width, kOpLinkBase + width, used);
            level[h + 1] = {used, drop, width, key};
            depth = h + 2;
            used += 1u << width;
            ++h;
        }
        const Level& l = level[h];
        const std::uint32_t entry = SymbolEntry(kind, sorted[i], len - l.drop);
        for (unsigned at = reversed >> l.drop; at < (1u << l.width); at += 1u << (len - l.drop))
            store[l.start + at] = entry;
    }
    *tableBits = root;
    return true;
}

// The fixed code's tables, built once per process by the first real MszipCreate and only read after.
std::uint32_t gFixedLiteralLength[kFixedLiteralLengthStore];
std::uint32_t gFixedDistance[kFixedDistanceStore];
bool gFixedTablesBuilt;

void BuildFixedTables() {
    std::uint8_t lengths[kLiteralLengthSymbols];
    unsigned s = 0, bits;
    for (; s < 144; ++s)
        lengths[s] = 8;
    for (; s < 256; ++s)
        lengths[s] = 9;
    for (; s < 280; ++s)
        lengths[s] = 7;
    for (; s < kLiteralLengthSymbols; ++s)
        lengths[s] = 8;
    BuildTable(lengths, kLiteralLengthSymbols, kLiteralLengthKind, kFixedLiteralLengthBits,
               gFixedLiteralLength, kFixedLiteralLengthStore, false, &bits);
    // Only 30 of the 32 five-bit distance codes have a meaning: the code is incomplete on purpose.
    for (s = 0; s < kMaxDynamicDistance; ++s)
        lengths[s] = 5;
    BuildTable(lengths, kMaxDynamicDistance, kDistanceKind, kFixedDistanceBits, gFixedDistance,
               kFixedDistanceStore, true, &bits);
    gFixedTablesBuilt = true;
}

// ---------------------------------------------------------------------------------------------------
// Bit input
//
// Bits are taken least significant first from a machine-word buffer. Two refills:
//  - NeedBits (checked): appends whole bytes until n bits are held; past the end of the payload it
//    appends zero bytes and counts them, which is not an error: a final code shorter than the lookup
//    width still decodes.
//  - RefillFast (unchecked, fast loop only): one unaligned word load tops the buffer up to at least
//    kRefillBits bits, advancing past the whole bytes taken. Bits above the count then hold the
//    following input bytes, the same bits the next refill ORs in again.
// ---------------------------------------------------------------------------------------------------

constexpr unsigned kRefillBits = kWordBits - 8;

// What the decoder works with while it decodes one payload.
struct Stream {
    const std::uint8_t* in;
    const std::uint8_t* end;
    BitWord bits;
    unsigned count;
    unsigned overread; // zero bytes appended past the end of the payload
    std::uint8_t* outStart;
    std::uint8_t* out;
    std::uint8_t* outEnd;
    std::uint32_t window; // the buffer's size: a match wraps around it into the previous block
};

inline void NeedBits(Stream& s, unsigned n) {
    while (s.count < n) {
        BitWord byte = 0;
        if (s.in != s.end)
            byte = *s.in++;
        else
            ++s.overread;
        s.bits |= byte << s.count;
        s.count += 8;
    }
}
// The zero bytes appended past the payload let a final code shorter than the lookup width decode, but
// a code whose own bits run into them means the payload was cut short: the block has failed, although
// the zeros decoded to something.
inline bool ConsumedPastEnd(const Stream& s) {
    return s.overread * 8 > s.count;
}

inline unsigned TakeBits(Stream& s, unsigned n) {
    NeedBits(s, n);
    const unsigned v = static_cast<unsigned>(s.bits & LowBits(n));
    s.bits >>= n;
    s.count -= n;
    return v;
}

// Decodes one symbol with the checked refill. Returns the final entry (never a link), or kInvalidEntry.
std::uint32_t DecodeChecked(Stream& s, Table t) {
    NeedBits(s, t.bits);
    std::uint32_t e = t.entries[s.bits & LowBits(t.bits)];
    while (IsLink(e)) {
        s.bits >>= EntryBits(e);
        s.count -= EntryBits(e);
        const unsigned width = EntryOp(e) - kOpLinkBase;
        NeedBits(s, width);
        e = t.entries[EntryValue(e) + (s.bits & LowBits(width))];
    }
    if (EntryOp(e) == kOpInvalid) return kInvalidEntry;
    s.bits >>= EntryBits(e);
    s.count -= EntryBits(e);
    return e;
}

// ---------------------------------------------------------------------------------------------------
// Match copies
//
// Nothing is ever written past the end of a match, not even scratch bytes: the bytes behind the output
// position are the previous block's, and a later match in this block may still copy them.
// ---------------------------------------------------------------------------------------------------

// Copies the match [out, end) from `distance` back, kBytes at a time: the match is at least kBytes long and
// the distance at least kBytes. The last chunk ends at the match's end and rewrites bytes already right.
template <unsigned kBytes>
ZV_ALWAYS_INLINE void CopyByChunks(std::uint8_t* out, std::uint8_t* end, unsigned distance) {
    const std::uint8_t* from = out - distance;
    do {
        CopyBytes<kBytes>(out, from);
        out += kBytes;
        from += kBytes;
    } while (end - out >= static_cast<std::ptrdiff_t>(kBytes));
    if (out != end) CopyBytes<kBytes>(end - kBytes, end - kBytes - distance);
}

// Copies `length` bytes from `distance` back, 1 <= distance <= bytes written before `out`.
inline std::uint8_t* CopyMatch(std::uint8_t* out, unsigned distance, unsigned length) {
    const std::uint8_t* from = out - distance;
    std::uint8_t* const end = out + length;
    if (distance >= 8) {
        // An 8-byte load never reaches bytes this copy has still to write (nor a 16-byte one, 16 back).
        if (sizeof(BitWord) == 8 && distance >= 16 && length >= 16) {
            CopyByChunks<16>(out, end, distance);
        } else if (length >= 8) {
            CopyByChunks<8>(out, end, distance);
        } else if (length >= 4) {
            CopyBytes<4>(out, from);
            CopyBytes<4>(end - 4, end - 4 - distance);
        } else {
            while (out != end)
                *out++ = *from++;
        }
    } else if (distance == 1 && length >= 8) {
        const std::uint64_t run = 0x0101010101010101ull * from[0];
        do {
            __builtin_memcpy(out, &run, 8);
            out += 8;
        } while (end - out >= 8);
        __builtin_memcpy(end - 8, &run, 8);
    } else {
        // Short distances repeat a pattern that is still being written: byte by byte.
        while (out != end)
            *out++ = *from++;
    }
    return end;
}

// A match whose distance reaches past this block's output continues in the previous block, whose bytes
// still fill the buffer behind the output position, then wraps to the start of the buffer. The source
// there lies at or after the destination, so a forward copy reads every byte before it is overwritten.
// Returns null when the distance reaches before the previous block.
inline std::uint8_t* CopyFromPreviousBlock(const std::uint8_t* outStart, std::uint32_t window,
                                           std::uint8_t* out, unsigned distance, unsigned length) {
    const std::uint32_t written = static_cast<std::uint32_t>(out - outStart);
    if (distance > written + window) return nullptr;
    const std::uint8_t* from = outStart + (written + window - distance);
    const unsigned beforeWrap = distance - written;
    unsigned n = length < beforeWrap ? length : beforeWrap;
    length -= n;
    for (; n >= 8; n -= 8, out += 8, from += 8)
        CopyBytes<8>(out, from);
    while (n--)
        *out++ = *from++;
    return length ? CopyMatch(out, distance, length) : out;
}

// ---------------------------------------------------------------------------------------------------
// Huffman-coded blocks
// ---------------------------------------------------------------------------------------------------

enum class BlockStatus { Ended, OutputFull, BadData, Running };

// The fast loop decodes up to kLiteralsPerRefill literals after each refill (every one may take the
// longest code), then a match: its length code and extra bits still fit the bits left, the distance code
// and its extra bits take one refill before them, or (with fewer than 48 bits per refill, 32-bit words)
// one before each.
constexpr unsigned kLiteralsPerRefill = kRefillBits / kMaxCodeBits;
constexpr bool kOneRefillPerDistance = kRefillBits >= kMaxCodeBits + kMaxDistanceExtra;
static_assert(kLiteralsPerRefill >= 1, "a refill covers a literal");
static_assert(kRefillBits - (kLiteralsPerRefill - 1) * kMaxCodeBits >= kMaxCodeBits + kMaxLengthExtra,
              "after the literals, a refill still covers a length code and its extra bits");
static_assert(kRefillBits >= kMaxCodeBits && kRefillBits >= kMaxDistanceExtra,
              "a refill covers a distance code, then its bits");
// Margins of the fast loop, from one iteration's worst case:
//  - output: the literals of one refill and a longest match;
//  - input: every RefillFast loads one word and advances at most (kWordBits - 1) / 8 bytes; an iteration
//    refills at its top and before the distance (and before the distance's extra bits).
constexpr unsigned kRefillsPerIteration = kOneRefillPerDistance ? 2 : 3;
constexpr std::ptrdiff_t kFastOutputMargin = kLiteralsPerRefill + kMaxMatch;
constexpr std::ptrdiff_t kFastInputMargin =
    (kRefillsPerIteration - 1) * ((kWordBits - 1) / 8) + sizeof(BitWord);

ZV_ALWAYS_INLINE void RefillFast(const std::uint8_t*& in, BitWord& bits, unsigned& count) {
    BitWord word;
    __builtin_memcpy(&word, in, sizeof word);
    bits |= word << count;
    in += (kWordBits - 1 - count) >> 3;
    count |= kRefillBits;
}

ZV_ALWAYS_INLINE std::uint32_t LookupFast(Table t, BitWord& bits, unsigned& count) {
    std::uint32_t e = t.entries[bits & LowBits(t.bits)];
    while (IsLink(e)) {
        bits >>= EntryBits(e);
        count -= EntryBits(e);
        e = t.entries[EntryValue(e) + (bits & LowBits(EntryOp(e) - kOpLinkBase))];
    }
    return e;
}

BlockStatus DecodeHuffmanBlock(Stream& s, Table literals, Table distances) {
    // Fast loop: no bound is checked inside it.
    {
        const std::uint8_t* in = s.in;
        BitWord bits = s.bits;
        unsigned count = s.count;
        std::uint8_t* out = s.out;
        // Byte stores may alias the stream record: keep what the loop reads of it in locals.
        std::uint8_t* const outStart = s.outStart;
        const std::uint8_t* const end = s.end;
        std::uint8_t* const outEnd = s.outEnd;
        const std::uint32_t window = s.window;
        BlockStatus status = BlockStatus::Running;
        while (end - in >= kFastInputMargin && outEnd - out >= kFastOutputMargin) {
            RefillFast(in, bits, count);
            std::uint32_t e = LookupFast(literals, bits, count);
            // A run of literals stays here, without going back to the top for every byte.
            unsigned left = kLiteralsPerRefill;
            while (EntryOp(e) == kOpLiteral) {
                bits >>= EntryBits(e);
                count -= EntryBits(e);
                *out++ = static_cast<std::uint8_t>(EntryValue(e));
                if (--left == 0) break;
                e = LookupFast(literals, bits, count);
            }
            if (left == 0) continue;
            unsigned op = EntryOp(e);
            if (op >= kOpEndOfBlock) {
                if (op == kOpEndOfBlock) {
                    bits >>= EntryBits(e);
                    count -= EntryBits(e);
                    status = BlockStatus::Ended;
                } else {
                    status = BlockStatus::BadData;
                }
                break;
            }
            bits >>= EntryBits(e);
            count -= EntryBits(e);
            const unsigned length = EntryValue(e) + static_cast<unsigned>(bits & LowBits(op));
            bits >>= op;
            count -= op;
            RefillFast(in, bits, count);
            e = LookupFast(distances, bits, count);
            op = EntryOp(e);
            if (op > kMaxDistanceExtra) {
                status = BlockStatus::BadData;
                break;
            }
            bits >>= EntryBits(e);
            count -= EntryBits(e);
            if (!kOneRefillPerDistance) RefillFast(in, bits, count);
            const unsigned distance = EntryValue(e) + static_cast<unsigned>(bits & LowBits(op));
            bits >>= op;
            count -= op;
            if (distance <= static_cast<std::uint32_t>(out - outStart)) {
                out = CopyMatch(out, distance, length);
            } else {
                out = CopyFromPreviousBlock(outStart, window, out, distance, length);
                if (!out) {
                    status = BlockStatus::BadData;
                    break;
                }
            }
        }
        // The checked refill ORs bytes in above the count: clear what the word loads left there.
        s.in = in;
        s.bits = bits & LowBits(count);
        s.count = count;
        s.out = out;
        if (status != BlockStatus::Running) return status;
    }

    // Checked tail: every bound is tested, one symbol at a time.
    for (;;) {
        std::uint32_t e = DecodeChecked(s, literals);
        const unsigned op = EntryOp(e);
        if (op == kOpLiteral) {
            *s.out++ = static_cast<std::uint8_t>(EntryValue(e));
            if (s.out == s.outEnd) return BlockStatus::OutputFull;
            continue;
        }
        if (op == kOpEndOfBlock) return BlockStatus::Ended;
        if (op > kMaxLengthExtra) return BlockStatus::BadData;
        unsigned length = EntryValue(e) + TakeBits(s, op);
        e = DecodeChecked(s, distances);
        if (EntryOp(e) > kMaxDistanceExtra) return BlockStatus::BadData;
        const unsigned distance = EntryValue(e) + TakeBits(s, EntryOp(e));
        const auto room = static_cast<unsigned>(s.outEnd - s.out);
        if (length > room) length = room; // the rest of the match is not wanted
        if (distance <= static_cast<std::uint32_t>(s.out - s.outStart))
            s.out = CopyMatch(s.out, distance, length);
        else if (!(s.out = CopyFromPreviousBlock(s.outStart, s.window, s.out, distance, length)))
            return BlockStatus::BadData;
        if (s.out == s.outEnd) return BlockStatus::OutputFull;
    }
}

// ---------------------------------------------------------------------------------------------------
// Block headers
// ---------------------------------------------------------------------------------------------------

struct MszipState {
    std::uint32_t literalStore[kLiteralLengthStore];
    std::uint32_t distanceStore[kDistanceStore];
    std::uint8_t lengths[kMaxDynamicLiteralLength + kMaxDynamicDistance];
};

constexpr std::uint32_t kMszipTag = CodecTag('M', 'D', 'I', 'C');

struct MszipCodec {
    std::uint32_t tag; // "MDIC" in memory
    CabinetRelease release;
    std::uint32_t maxBlock;
    MszipState* state;
};

BlockStatus DecodeStoredBlock(Stream& s) {
    // LEN and NLEN start at the next byte boundary. The bytes still held in the bit buffer are the
    // ones just before s.in, unless zeros were appended past the end, in which case LEN and NLEN
    // cannot both lie inside the payload.
    s.bits >>= s.count & 7;
    s.count &= ~7u;
    if (s.overread) return BlockStatus::BadData;
    const std::uint8_t* p = s.in - s.count / 8;
    s.bits = 0;
    s.count = 0;
    if (s.end - p < 4) return BlockStatus::BadData;
    const unsigned length = Le16(p);
    if ((length ^ 0xFFFFu) != Le16(p + 2)) return BlockStatus::BadData;
    p += 4;
    if (length > static_cast<std::size_t>(s.end - p)) return BlockStatus::BadData;
    const auto room = static_cast<unsigned>(s.outEnd - s.out);
    const unsigned n = length < room ? length : room;
    memcpy(s.out, p, n);
    s.out += n;
    s.in = p + length;
    return s.out == s.outEnd ? BlockStatus::OutputFull : BlockStatus::Ended;
}

// Reads a dynamic block's code description and builds its two tables in the codec's stores.
bool ReadDynamicTables(Stream& s, MszipState& st, Table* literals, Table* distances) {
    const unsigned literalCount = TakeBits(s, 5) + 257;
    const unsigned distanceCount = TakeBits(s, 5) + 1;
    const unsigned codeLengthCount = TakeBits(s, 4) + 4;
    if (literalCount > kMaxDynamicLiteralLength || distanceCount > kMaxDynamicDistance) return false;

    std::uint8_t codeLengths[kCodeLengthSymbols] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(TakeBits(s, 3));
    Table lengthCode = {st.literalStore, 0};
    if (!BuildTable(codeLengths, kCodeLengthSymbols, kCodeLengthKind, kCodeLengthLookupBits, st.literalStore,
                    kLiteralLengthStore, false, &lengthCode.bits))
        return false;

    const unsigned total = literalCount + distanceCount;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        const std::uint32_t e = DecodeChecked(s, lengthCode);
        if (EntryOp(e) != kOpLiteral) return false;
        const unsigned symbol = EntryValue(e);
        if (symbol < 16) {
            st.lengths[i++] = static_cast<std::uint8_t>(previous = symbol);
            continue;
        }
        unsigned repeat, value = 0;
        if (symbol == 16) {
            repeat = 3 + TakeBits(s, 2);
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + TakeBits(s, 3);
        } else {
            repeat = 11 + TakeBits(s, 7);
        }
        if (symbol != 16) previous = 0;
        if (repeat > total - i) return false;
        while (repeat--)
            st.lengths[i++] = static_cast<std::uint8_t>(value);
    }

    literals->entries = st.literalStore;
    distances->entries = st.distanceStore;
    return BuildTable(st.lengths, literalCount, kLiteralLengthKind, kLiteralLengthLookupBits, st.literalStore,
                      kLiteralLengthStore, false, &literals->bits) &&
           BuildTable(st.lengths + literalCount, distanceCount, kDistanceKind, kDistanceLookupBits,
                      st.distanceStore, kDistanceStore, false, &distances->bits);
}

MszipCodec* CodecOf(void* handle) {
    return cabinet_detail::TaggedCodec<MszipCodec>(handle, kMszipTag);
}

} // namespace

CodecResult MszipCreate(std::uint32_t* maxBlock, CabinetAllocate allocate, CabinetRelease release,
                        std::uint32_t* compressedSize, void** handle) {
    cabinet_detail::ClampMaxBlock(maxBlock);
    *compressedSize = *maxBlock + MSZIP_PAYLOAD_SLACK;
    if (!handle) return CODEC_OK;
    *handle = nullptr;
    auto* codec = static_cast<MszipCodec*>(allocate(sizeof(MszipCodec)));
    if (!codec) return CODEC_NO_MEMORY;
    auto* state = static_cast<MszipState*>(allocate(sizeof(MszipState)));
    if (!state) {
        release(codec);
        return CODEC_NO_MEMORY;
    }
    memset(state, 0, sizeof *state);
    if (!gFixedTablesBuilt) BuildFixedTables();
    *codec = {kMszipTag, release, *maxBlock, state};
    *handle = codec;
    return CODEC_OK;
}

CodecResult MszipDecompress(void* handle, const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                            std::uint32_t* outSize) {
    MszipCodec* codec = CodecOf(handle);
    if (!codec) return CODEC_BAD_HANDLE;
    if (inSize > codec->maxBlock + MSZIP_PAYLOAD_SLACK) return CODEC_BAD_SIZE;
    if (inSize < 2 || in[0] != 'C' || in[1] != 'K') return CODEC_BAD_DATA;
    const std::uint32_t wanted = *outSize < codec->maxBlock ? *outSize : codec->maxBlock;
    Stream s = {in + 2, in + inSize, 0, 0, 0, out, out, out + wanted, codec->maxBlock};
    bool last = false;
    while (!last && s.out != s.outEnd) {
        last = TakeBits(s, 1) != 0;
        BlockStatus status;
        switch (TakeBits(s, 2)) {
        case 0:
            status = DecodeStoredBlock(s);
            break;
        case 1:
            status = DecodeHuffmanBlock(s, {gFixedLiteralLength, kFixedLiteralLengthBits},
                                        {gFixedDistance, kFixedDistanceBits});
            break;
        case 2: {
            Table literals, distances;
            status = ReadDynamicTables(s, *codec->state, &literals, &distances)
                         ? DecodeHuffmanBlock(s, literals, distances)
                         : BlockStatus::BadData;
            break;
        }
        default:
            status = BlockStatus::BadData;
        }
        if (status == BlockStatus::BadData || ConsumedPastEnd(s)) return CODEC_BAD_DATA;
    }
    *outSize = static_cast<std::uint32_t>(s.out - s.outStart);
    return CODEC_OK;
}

CodecResult MszipReset(void* handle) {
    return CodecOf(handle) ? CODEC_OK : CODEC_BAD_HANDLE;
}

CodecResult MszipDestroy(void* handle) {
    MszipCodec* codec = CodecOf(handle);
    if (!codec) return CODEC_BAD_HANDLE;
    const CabinetRelease release = codec->release;
    codec->tag = 0;
    release(codec->state);
    release(codec);
    return CODEC_OK;
}
