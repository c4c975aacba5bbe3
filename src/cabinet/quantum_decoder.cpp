#include "quantum_decoder.h"

#include "codec_support.h"

namespace {

constexpr std::uint32_t kQuantumTag = cabinet_detail::CodecTag('Q', 'D', 'I', 'C');

// ---------------------------------------------------------------------------------------------------
// Slots
//
// A position slot s has extra(s) raw bits: 0 for slots 0-3, s/2 - 1 above. Bases follow one another,
// base(s+1) = base(s) + 2^extra(s), so base(2k) = 2^k and the slots just below 2^bits cover every
// distance of a window of 2^bits bytes: distance = base + extra value + 1, 1 to 2^21.
// A length slot has 0 extra bits for slots 0-5 and 26, (s - 2)/4 for 6-25; the coded length is
// base + extra value + 5, 5 to 259, each length reached by exactly one slot.
// ---------------------------------------------------------------------------------------------------

constexpr unsigned kPositionSlots = 42;
constexpr unsigned kLengthSlots = 27;

struct SlotTable {
    std::uint32_t base[kPositionSlots + 1];
    std::uint8_t extra[kPositionSlots];
};

constexpr SlotTable MakePositionSlots() {
    SlotTable t{};
    for (unsigned s = 0; s < kPositionSlots; ++s) {
        t.extra[s] = static_cast<std::uint8_t>(s < 4 ? 0 : s / 2 - 1);
        t.base[s + 1] = t.base[s] + (1u << t.extra[s]);
    }
    return t;
}
constexpr SlotTable MakeLengthSlots() {
    SlotTable t{};
    for (unsigned s = 0; s < kLengthSlots; ++s) {
        t.extra[s] = static_cast<std::uint8_t>(s < 6 || s == 26 ? 0 : (s - 2) / 4);
        t.base[s + 1] = t.base[s] + (1u << t.extra[s]);
    }
    return t;
}
constexpr SlotTable kPosition = MakePositionSlots();
constexpr SlotTable kLength = MakeLengthSlots();
constexpr unsigned kMinCodedLength = 5;
static_assert(kPosition.base[kPositionSlots] == 1u << QUANTUM_MAX_WINDOW_BITS, "slots cover a 2 MiB window");
static_assert(kLength.base[kLengthSlots - 1] + kMinCodedLength == 259, "slot 26 is the 259-byte match");
// The largest raw read: position slot 41's 19 bits. The bit buffer holds at least 25 after a refill.
constexpr unsigned kMaxRawBits = 19;
static_assert(kPosition.extra[kPositionSlots - 1] == kMaxRawBits, "largest raw read");

// ---------------------------------------------------------------------------------------------------
// Models
//
// A model of n symbols is n + 1 entries of (cumulative frequency, symbol); entry n is the terminator
// with frequency 0, and cumulative frequencies fall strictly from entry 0. Decoding searches from
// entry 0, where the periodic reordering keeps the most frequent symbols.
// ---------------------------------------------------------------------------------------------------

constexpr unsigned kSelectorSymbols = 7;
constexpr unsigned kLiteralSymbols = 64;
constexpr unsigned kLiteralModels = 4;
constexpr unsigned kMaxLength3Slots = 24; // bases below 4096
constexpr unsigned kMaxLength4Slots = 36; // bases below 262144
static_assert(kPosition.base[kMaxLength3Slots] == 4096 && kPosition.base[kMaxLength4Slots] == 262144,
              "position models of short matches");

// Every symbol's frequency grows by this per use; a model whose total passes the limit is halved or,
// every kReorderInterval-th time (the first time after kFirstReorder), sorted by frequency.
constexpr std::uint16_t kFrequencyStep = 8;
constexpr std::uint16_t kTotalLimit = 3800;
constexpr std::uint32_t kFirstReorder = 4;
constexpr std::uint32_t kReorderInterval = 50;

struct ModelEntry {
    std::uint16_t cumulative;
    std::uint16_t symbol;
};

struct Model {
    ModelEntry* entries;
    std::uint32_t count;
    std::uint32_t countdown; // updates left until the next reordering
};

enum ModelIndex : unsigned {
    kSelectorModel = 0,
    kLiteralModel0 = 1, // 1-4
    kLengthModel = 5,
    kPosition3Model = 6,
    kPosition4Model = 7,
    kPositionCodedModel = 8,
    kModelCount = 9,
};
constexpr unsigned kModelStore = (kSelectorSymbols + 1) + kLiteralModels * (kLiteralSymbols + 1) +
                                 (kLengthSlots + 1) + (kMaxLength3Slots + 1) + (kMaxLength4Slots + 1) +
                                 (kPositionSlots + 1);

struct QuantumCodec {
    std::uint32_t tag;
    CabinetRelease release;
    CabinetAllocate allocate;
    std::uint32_t maxBlock;
    std::uint32_t processorKind; // the parameter record's second word; not read
};

// All state but the window is process-wide: one Quantum codec at a time.
struct QuantumState {
    QuantumCodec* current;
    std::uint8_t* window;
    std::uint32_t windowBits;
    // Bytes output since the folder began; its low windowBits bits are the write position.
    std::uint32_t folderPosition;
    Model models[kModelCount];
    ModelEntry store[kModelStore];
};
QuantumState gQuantum;

void PositionModelSizes(std::uint32_t bits, std::uint32_t sizes[3]) {
    const std::uint32_t all = 2 * bits;
    sizes[0] = all < kMaxLength3Slots ? all : kMaxLength3Slots;
    sizes[1] = all < kMaxLength4Slots ? all : kMaxLength4Slots;
    sizes[2] = all;
}

void InitModels(QuantumState& st) {
    std::uint32_t counts[kModelCount] = {kSelectorSymbols, kLiteralSymbols, kLiteralSymbols,
                                         kLiteralSymbols,  kLiteralSymbols, kLengthSlots};
    PositionModelSizes(st.windowBits, counts + kPosition3Model);
    ModelEntry* next = st.store;
    for (unsigned m = 0; m < kModelCount; ++m) {
        const std::uint32_t n = counts[m];
        st.models[m] = {next, n, kFirstReorder};
        for (std::uint32_t i = 0; i <= n; ++i)
            next[i] = {static_cast<std::uint16_t>(n - i), static_cast<std::uint16_t>(i)};
        next += n + 1;
    }
}

// Runs when a model's total has passed kTotalLimit.
void UpdateModel(Model& m) {
    ModelEntry* e = m.entries;
    const unsigned n = m.count;
    if (--m.countdown != 0) {
        for (unsigned i = n; i-- != 0;) {
            e[i].cumulative >>= 1;
            if (e[i].cumulative <= e[i + 1].cumulative)
                e[i].cumulative = static_cast<std::uint16_t>(e[i + 1].cumulative + 1);
        }
        return;
    }
    m.countdown = kReorderInterval;
    // Own frequencies (halved, rounding up), then an exchange sort, largest first, then cumulative again.
    for (unsigned i = 0; i < n; ++i)
        e[i].cumulative = static_cast<std::uint16_t>((e[i].cumulative - e[i + 1].cumulative + 1) >> 1);
    for (unsigned p = 0; p < n; ++p)
        for (unsigned q = p + 1; q < n; ++q)
            if (e[q].cumulative > e[p].cumulative) {
                const ModelEntry t = e[p];
                e[p] = e[q];
                e[q] = t;
            }
    for (unsigned i = n; i-- != 0;)
        e[i].cumulative = static_cast<std::uint16_t>(e[i].cumulative + e[i + 1].cumulative);
}

// ---------------------------------------------------------------------------------------------------
// Arithmetic decoder and bit reader
//
// L, H and V are 16-bit registers. The bit buffer keeps its bits at the top of a 32-bit word, most
// significant first; a refill tops it up to at least 25 bits, which covers a renormalization shift
// (at most 16) and the largest raw read (19). Past the payload's end it is filled with zeros, counted
// in `padded`; the block has run out of input once any of them has been taken.
// ---------------------------------------------------------------------------------------------------

constexpr int kRefillBelow = 25;
static_assert(kRefillBelow >= 16 && kRefillBelow >= static_cast<int>(kMaxRawBits), "one refill per read");

struct Decoder {
    std::uint32_t low, high, value;
    std::uint32_t buffer;
    int count;
    std::uint32_t padded;
    const std::uint8_t* in;
    const std::uint8_t* end;
};

inline void Refill(Decoder& d) {
    while (d.count < kRefillBelow) {
        std::uint32_t byte = 0;
        if (d.in != d.end)
            byte = *d.in++;
        else
            d.padded += 8;
        d.buffer |= byte << (24 - d.count);
        d.count += 8;
    }
}

// Takes n bits, 1 <= n <= kRefillBelow.
inline std::uint32_t Take(Decoder& d, unsigned n) {
    Refill(d);
    const std::uint32_t v = d.buffer >> (32 - n);
    d.buffer <<= n;
    d.count -= static_cast<int>(n);
    return v;
}

inline std::uint32_t TakeRaw(Decoder& d, unsigned n) {
    return n ? Take(d, n) : 0;
}

inline bool Exhausted(const Decoder& d) {
    return d.padded > static_cast<std::uint32_t>(d.count);
}

// Decoding a symbol is most of Quantum's time: on the 64-bit host it is inlined into the block loop, which
// then keeps L, H, V and the bit buffer in machine registers; the size-weighed 32-bit build keeps one
// copy of it.
#if INTPTR_MAX > INT32_MAX
#define ZV_QUANTUM_DECODE_INLINE ZV_ALWAYS_INLINE
#else
#define ZV_QUANTUM_DECODE_INLINE inline
#endif

ZV_QUANTUM_DECODE_INLINE unsigned DecodeSymbol(Decoder& d, Model& m) {
    ModelEntry* e = m.entries;
    const std::uint32_t total = e[0].cumulative;
    // H >= L always: after renormalization the range is above 2^14, and the total never passes
    // kTotalLimit + kFrequencyStep, so every symbol's share of the range is at least 4.
    const std::uint32_t range = d.high - d.low + 1;
    // The symbol is the one whose cumulative frequencies bound the target ((V - L + 1) * total - 1) /
    // range. Entry i + 1 lies above the target exactly when its frequency times the range reaches
    // (V - L + 1) * total, which the search tests without the division. A damaged stream may leave V
    // outside [L, H]; the 16-bit difference keeps the search in bounds.
    const std::uint32_t scaled = (((d.value - d.low) & 0xFFFF) + 1) * total;
    // The search passes every entry whose cumulative frequency grows with this symbol: count them on
    // the way (entry i itself is counted once its bounds are read). One pass over the entries instead
    // of two made decoding about a tenth faster.
    unsigned i = 0;
    while (e[i + 1].cumulative * range >= scaled) {
        e[i].cumulative = static_cast<std::uint16_t>(e[i].cumulative + kFrequencyStep);
        ++i;
    }
    const unsigned symbol = e[i].symbol;
    const std::uint32_t high = e[i].cumulative, low = e[i + 1].cumulative;
    e[i].cumulative = static_cast<std::uint16_t>(high + kFrequencyStep);
    d.high = d.low + high * range / total - 1;
    d.low = d.low + low * range / total;

    // Renormalize in two strides, where the bit-by-bit rule would loop. First every leading bit that L
    // and H share is shifted out at once; their top bits then differ (L = 0..., H = 1...). Then the
    // run of steps that find L = 01... and H = 10... (an interval straddling the middle): each one
    // drops the second bit of the three registers after flipping V's, so after u of them only V's new
    // top bit has been flipped. No further step can apply after the two. (About 5% faster than the loop.)
    const std::uint32_t same = ~(d.low ^ d.high) & 0xFFFF;
    if (same & 0x8000) {
        const auto k = static_cast<unsigned>(__builtin_clz(~(same << 16))); // 1 to 16
        d.low = (d.low << k) & 0xFFFF;
        d.high = ((d.high << k) | ((1u << k) - 1)) & 0xFFFF;
        d.value = ((d.value << k) | Take(d, k)) & 0xFFFF;
    }
    const std::uint32_t straddle = (d.low & ~d.high) << 17; // bits 14-0 of L and not H, at the top
    if (straddle & 0x80000000u) {
        const auto u = static_cast<unsigned>(__builtin_clz(~straddle)); // 1 to 15
        d.low = (d.low << u) & 0x7FFF;
        d.high = ((d.high << u) | ((1u << u) - 1) | 0x8000) & 0xFFFF;
        d.value = (((d.value << u) | Take(d, u)) & 0xFFFF) ^ 0x8000;
    }

    if (e[0].cumulative > kTotalLimit) UpdateModel(m);
    return symbol;
}

QuantumCodec* Use(void* handle) {
    QuantumCodec* codec = cabinet_detail::TaggedCodec<QuantumCodec>(handle, kQuantumTag);
    if (!codec) return nullptr;
    gQuantum.current = codec;
    return codec;
}

} // namespace

void QuantumPositionModelSizes(std::uint32_t windowBits, std::uint32_t sizes[3]) {
    PositionModelSizes(windowBits, sizes);
}

std::uint32_t QuantumLengthSlotBase(std::uint32_t slot) {
    return kLength.base[slot] + kMinCodedLength;
}

CodecResult QuantumCreate(std::uint32_t* maxBlock, const CodecParameter& parameter, CabinetAllocate allocate,
                          CabinetRelease release, std::uint32_t* compressedSize, void** handle) {
    const std::uint32_t bits = parameter.first;
    if (bits < QUANTUM_MIN_WINDOW_BITS || bits > QUANTUM_MAX_WINDOW_BITS) return CODEC_BAD_PARAMETER;
    cabinet_detail::ClampMaxBlock(maxBlock);
    *compressedSize = *maxBlock + QUANTUM_PAYLOAD_SLACK;
    if (!handle) return CODEC_OK;
    *handle = nullptr;
    auto* codec = static_cast<QuantumCodec*>(allocate(sizeof(QuantumCodec)));
    if (!codec) return CODEC_NO_MEMORY;
    *codec = {kQuantumTag, release, allocate, *maxBlock, parameter.second};
    gQuantum.current = codec;
    auto* window = static_cast<std::uint8_t*>(allocate(1u << bits));
    if (!window) {
        codec->tag = 0;
        release(codec);
        gQuantum.current = nullptr;
        return CODEC_NO_MEMORY;
    }
    gQuantum.window = window;
    gQuantum.windowBits = bits;
    gQuantum.folderPosition = 0;
    InitModels(gQuantum);
    *handle = codec;
    return CODEC_OK;
}

CodecResult QuantumDecompress(void* handle, const std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out,
                              std::uint32_t* outSize) {
    const QuantumCodec* codec = Use(handle);
    if (!codec) return CODEC_BAD_HANDLE;
    if (*outSize > codec->maxBlock) return CODEC_BAD_SIZE;

    QuantumState& st = gQuantum;
    std::uint8_t* const window = st.window;
    const std::uint32_t mask = (1u << st.windowBits) - 1;
    std::uint32_t position = st.folderPosition;
    std::uint32_t wanted = *outSize;
    bool overflow = false;

    Decoder d = {0, 0xFFFF, 0, 0, 0, 0, in, in + inSize};
    d.value = Take(d, 16);
    Model* const models = st.models;

    while (wanted != 0 && !Exhausted(d)) {
        const unsigned selector = DecodeSymbol(d, models[kSelectorModel]);
        if (selector < kLiteralModels) {
            const auto byte =
                static_cast<std::uint8_t>(DecodeSymbol(d, models[kLiteralModel0 + selector]) + 64 * selector);
            *out++ = byte;
            window[position & mask] = byte;
            ++position;
            --wanted;
            continue;
        }
        std::uint32_t length;
        unsigned slot;
        if (selector == 4) {
            length = 3;
            slot = DecodeSymbol(d, models[kPosition3Model]);
        } else if (selector == 5) {
            length = 4;
            slot = DecodeSymbol(d, models[kPosition4Model]);
        } else {
            const unsigned lengthSlot = DecodeSymbol(d, models[kLengthModel]);
            length = kLength.base[lengthSlot] + TakeRaw(d, kLength.extra[lengthSlot]) + kMinCodedLength;
            slot = DecodeSymbol(d, models[kPositionCodedModel]);
        }
        const std::uint32_t distance = kPosition.base[slot] + TakeRaw(d, kPosition.extra[slot]) + 1;
        if (length > wanted) {
            // A match never crosses the end of a data block.
            overflow = true;
            break;
        }
        // Distances are not checked against the bytes decoded so far: the window is always readable.
        std::uint32_t from = (position - distance) & mask;
        std::uint32_t to = position & mask;
        position += length;
        wanted -= length;
        if (from + length <= mask + 1 && to + length <= mask + 1) {
            // Neither end wraps: copy forward in the window (the match may overlap itself), then once
            // into the output.
            std::uint8_t* dst = window + to;
            cabinet_detail::CopyMatch(dst, window + from, length);
            memcpy(out, dst, length);
            out += length;
        } else {
            for (std::uint32_t k = 0; k < length; ++k) {
                const std::uint8_t byte = window[from];
                window[to] = byte;
                *out++ = byte;
                from = (from + 1) & mask;
                to = (to + 1) & mask;
            }
        }
    }
    st.folderPosition = position;
    return overflow || Exhausted(d) ? CODEC_BAD_DATA : CODEC_OK;
}

CodecResult QuantumReset(void* handle) {
    if (!Use(handle)) return CODEC_BAD_HANDLE;
    gQuantum.folderPosition = 0;
    InitModels(gQuantum);
    return CODEC_OK;
}

CodecResult QuantumDestroy(void* handle) {
    QuantumCodec* codec = Use(handle);
    if (!codec) return CODEC_BAD_HANDLE;
    const CabinetRelease release = codec->release;
    release(gQuantum.window);
    gQuantum.window = nullptr;
    codec->tag = 0;
    release(codec);
    gQuantum.current = nullptr;
    return CODEC_OK;
}
