/*
 * Implements the writing half of Quantum coding: slot tables that split distances and lengths into
 * a modelled slot plus raw extra bits, adaptive frequency models, a 16-bit arithmetic encoder, and
 * a symbol layer that picks the selector and models for literals and matches. SymbolWriter drives
 * BlockWriter::Symbol, which narrows the interval with a model's current counts and only then
 * calls Model::Use, so each model changes once per symbol, after it is coded. Raw bits are queued
 * by position and woven into the code bits by Finish, called once after the block's last symbol.
 * Prices read the same models without changing them.
 */
#include "quantum_coder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace zvpack::quantum {

namespace {

// Each use adds 8 to a symbol's frequency, and once the total passes 3800 the model rescales, so a
// total never exceeds 3808 and cumulative times range fits 32 bits (3808 * 65536 < 2^32).
constexpr std::uint16_t kFrequencyStep = 8;
constexpr std::uint16_t kTotalLimit = 3800;
// The first full reorder comes on the 4th rescale, then on every 50th after it.
constexpr unsigned kFirstReorder = 4;
constexpr unsigned kReorderInterval = 50;

struct Slots {
    std::array<std::uint32_t, kPositionSlots + 1> positionBase{};
    std::array<unsigned, kPositionSlots> positionExtra{};
    std::array<std::uint32_t, kLengthSlots + 1> lengthBase{};
    std::array<unsigned, kLengthSlots> lengthExtra{};
};

// Each base is the previous base plus 2^extra. Position slots 0 to 3 take no extra bits and slot i
// from 4 on takes i/2-1, so bases run 0,1,2,3,4,6,8,12; length slots 0 to 5 and 26 take none, the
// rest (i-2)/4.
constexpr Slots MakeSlots() {
    Slots s;
    for (unsigned i = 0; i < kPositionSlots; ++i) {
        s.positionExtra[i] = i < 4 ? 0 : i / 2 - 1;
        s.positionBase[i + 1] = s.positionBase[i] + (1u << s.positionExtra[i]);
    }
    for (unsigned i = 0; i < kLengthSlots; ++i) {
        s.lengthExtra[i] = i < 6 || i == 26 ? 0 : (i - 2) / 4;
        s.lengthBase[i + 1] = s.lengthBase[i] + (1u << s.lengthExtra[i]);
    }
    return s;
}
constexpr Slots kSlots = MakeSlots();
// These checks tie the tables to the header's limits at compile time: 42 slots cover a 2^21
// window, the last length slot reaches 259, and slots 24 and 36 start exactly at the length-3 and
// length-4 distance limits.
static_assert(kSlots.positionBase[kPositionSlots] == 1u << kMaxWindowBits);
static_assert(kSlots.lengthBase[kLengthSlots - 1] + kMinCodedLength == kMaxMatch);
static_assert(kSlots.positionBase[24] == kMaxLength3Distance &&
              kSlots.positionBase[36] == kMaxLength4Distance);

// log2 in 1/256 bits of 1..8191: totals stay below 3808 + 8.
const std::array<std::uint32_t, 8192>& Log2Table() {
    // Built once on first use; entry 0 stays 0, and a model never asks for it because every
    // frequency is at least 1.
    static const auto table = [] {
        std::array<std::uint32_t, 8192> t{};
        for (std::size_t i = 1; i < t.size(); ++i)
            t[i] = static_cast<std::uint32_t>(std::lround(std::log2(static_cast<double>(i)) * 256));
        return t;
    }();
    return table;
}

} // namespace

std::uint32_t PositionBase(unsigned slot) {
    return kSlots.positionBase[slot];
}
unsigned PositionExtra(unsigned slot) {
    return kSlots.positionExtra[slot];
}
// Finds the last slot whose base is at most distance-1: distance 7 gives 6, upper_bound lands on
// base 8 at slot 6, so slot 5 (base 6, one extra bit, raw value 0). The distance must lie in 1 to
// 2^21.
unsigned PositionSlotOf(std::uint32_t distance) {
    const std::uint32_t v = distance - 1;
    return static_cast<unsigned>(std::upper_bound(kSlots.positionBase.begin(), kSlots.positionBase.end(), v) -
                                 kSlots.positionBase.begin()) -
           1;
}
std::uint32_t LengthBase(unsigned slot) {
    return kSlots.lengthBase[slot];
}
unsigned LengthExtra(unsigned slot) {
    return kSlots.lengthExtra[slot];
}
// Used only for lengths of 5 and more: length 12 gives 7, upper_bound lands on base 8 at slot 7,
// so slot 6 (base 6, one extra bit, raw value 1).
unsigned LengthSlotOf(std::uint32_t length) {
    const std::uint32_t v = length - kMinCodedLength;
    return static_cast<unsigned>(std::upper_bound(kSlots.lengthBase.begin(), kSlots.lengthBase.end(), v) -
                                 kSlots.lengthBase.begin()) -
           1;
}

// cumulative_[i] holds the summed frequency of entries i to n-1, so entry 0 holds the total and
// cumulative_[n] is 0; starting at n-i gives every symbol frequency 1. symbol_ maps entry to
// symbol and index_ maps back.
void Model::Init(unsigned symbols) {
    assert(symbols <= 64);
    count_ = symbols;
    countdown_ = kFirstReorder;
    for (unsigned i = 0; i <= symbols; ++i) {
        cumulative_[i] = static_cast<std::uint16_t>(symbols - i);
        symbol_[i] = static_cast<std::uint16_t>(i);
        if (i < symbols) index_[i] = static_cast<std::uint8_t>(i);
    }
}

void Model::Use(unsigned entry) {
    // Adding the step to entries 0 to entry raises only this entry's frequency (the difference of
    // neighbours) and the total.
    for (unsigned j = 0; j <= entry; ++j)
        cumulative_[j] = static_cast<std::uint16_t>(cumulative_[j] + kFrequencyStep);
    if (cumulative_[0] > kTotalLimit) Update();
}

void Model::Update() {
    const unsigned n = count_;
    // A plain rescale halves the sums from the end and bumps any that would not stay above the
    // next, so each frequency stays at least 1.
    if (--countdown_ != 0) {
        for (unsigned i = n; i-- != 0;) {
            cumulative_[i] = static_cast<std::uint16_t>(cumulative_[i] >> 1);
            if (cumulative_[i] <= cumulative_[i + 1])
                cumulative_[i] = static_cast<std::uint16_t>(cumulative_[i + 1] + 1);
        }
        return;
    }
    countdown_ = kReorderInterval;
    // A reorder turns the sums into frequencies halved rounding up (reading i+1 while it is still
    // a sum), sorts entries by falling frequency with this exchange sort, then rebuilds the sums
    // and index_. Another sort may order equal frequencies differently, and the reader's model
    // would then disagree.
    for (unsigned i = 0; i < n; ++i)
        cumulative_[i] = static_cast<std::uint16_t>((cumulative_[i] - cumulative_[i + 1] + 1) >> 1);
    for (unsigned p = 0; p < n; ++p)
        for (unsigned q = p + 1; q < n; ++q)
            if (cumulative_[q] > cumulative_[p]) {
                std::swap(cumulative_[p], cumulative_[q]);
                std::swap(symbol_[p], symbol_[q]);
            }
    for (unsigned i = n; i-- != 0;)
        cumulative_[i] = static_cast<std::uint16_t>(cumulative_[i] + cumulative_[i + 1]);
    for (unsigned i = 0; i < n; ++i)
        index_[symbol_[i]] = static_cast<std::uint8_t>(i);
}

unsigned Model::Price(unsigned symbol) const {
    const auto& log2 = Log2Table();
    const unsigned i = index_[symbol];
    // log2 of the total minus log2 of the frequency: a total of 64 and frequency 1 price at 1536,
    // that is 6 bits.
    return log2[cumulative_[0]] - log2[cumulative_[i] - cumulative_[i + 1]];
}

Models::Models(unsigned windowBits) {
    // Selector symbols 0 to 3 pick a literal model by the byte's top two bits, 4 a length-3 match,
    // 5 a length-4 match, 6 a longer one.
    selector.Init(7);
    for (Model& m : literal)
        m.Init(64);
    length.Init(kLengthSlots);
    // Every position model has 2*windowBits slots, the length-3 and length-4 ones capped at 24 and
    // 36 as their distance limits allow; a 21-bit window gives 24, 36 and 42.
    position3.Init(std::min(2 * windowBits, 24u));
    position4.Init(std::min(2 * windowBits, 36u));
    positionCoded.Init(2 * windowBits);
}

BlockWriter::BlockWriter() {
    code_.reserve(1 << 16);
}

void BlockWriter::Emit(unsigned bit) {
    code_.push_back(static_cast<std::uint8_t>(bit));
    // Bits deferred by earlier underflow shifts are the opposite of the bit that settles them.
    for (; pending_ != 0; --pending_)
        code_.push_back(static_cast<std::uint8_t>(bit ^ 1));
}

void BlockWriter::Symbol(Model& model, unsigned symbol) {
    const unsigned i = model.IndexOf(symbol);
    const std::uint32_t total = model.Cumulative(0);
    const std::uint32_t range = high_ - low_ + 1;
    // Entry i owns the counts from cumulative_[i+1] up to cumulative_[i], so the interval shrinks
    // to that share of the total.
    high_ = low_ + model.Cumulative(i) * range / total - 1;
    low_ = low_ + model.Cumulative(i + 1) * range / total;
    for (;;) {
        // Equal top bits are settled and sent; low 01 with high 10 is an underflow, where the
        // second bit is dropped and deferred as pending. Both kinds of shift count towards where
        // raw bits land.
        if (((low_ ^ high_) & 0x8000) == 0) {
            Emit(low_ >> 15);
        } else if ((low_ & 0x4000) && !(high_ & 0x4000)) {
            ++pending_;
            low_ &= 0x3FFF;
            high_ |= 0x4000;
        } else {
            break;
        }
        low_ = (low_ << 1) & 0xFFFF;
        high_ = ((high_ << 1) | 1) & 0xFFFF;
        ++shifts_;
    }
    // The model changes only after the symbol has been coded with its old counts.
    model.Use(i);
}

void BlockWriter::Raw(std::uint32_t value, unsigned bits) {
    // The decoder takes these once it has loaded the 16 bits after its last shift.
    if (bits != 0) raw_.push_back({shifts_ + 16, value, bits});
}

std::vector<std::uint8_t> BlockWriter::Finish() {
    // The decoder has loaded code bits up to 16 + shifts; any value in [L, H] decodes every symbol so
    // far, and L is one. Its first bit settles the pending underflow bits.
    Emit(low_ >> 15);
    // The other 15 bits of low follow its top bit.
    for (int b = 14; b >= 0; --b)
        code_.push_back(static_cast<std::uint8_t>((low_ >> b) & 1));
    assert(code_.size() == shifts_ + 16);

    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    unsigned n = 0;
    bitCount_ = 0;
    auto put = [&](unsigned bit) {
        acc = acc << 1 | bit;
        ++bitCount_;
        if (++n == 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = 0;
            n = 0;
        }
    };
    std::size_t r = 0;
    // Runs one past the last code bit so raw bits queued at the very end are written; raw values
    // go most significant bit first, just before the code bit they were queued at.
    for (std::size_t i = 0; i <= code_.size(); ++i) {
        for (; r < raw_.size() && raw_[r].at == i; ++r)
            for (unsigned b = raw_[r].bits; b-- != 0;)
                put((raw_[r].value >> b) & 1);
        if (i < code_.size()) put(code_[i]);
    }
    assert(r == raw_.size());
    // The final partial byte is filled from the top, its low bits zero.
    if (n != 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
    return out;
}

void SymbolWriter::Literal(std::uint8_t byte) {
    // Byte 0x41 codes selector 1, then symbol 1 in literal[1].
    block_.Symbol(m_.selector, byte >> 6);
    block_.Symbol(m_.literal[byte >> 6], byte & 63);
}

void SymbolWriter::Match(unsigned length, std::uint32_t distance) {
    assert(length >= 3 && length <= kMaxMatch);
    const unsigned slot = PositionSlotOf(distance);
    if (length == 3) {
        assert(distance <= kMaxLength3Distance);
        block_.Symbol(m_.selector, 4);
        block_.Symbol(m_.position3, slot);
    } else if (length == 4) {
        assert(distance <= kMaxLength4Distance);
        block_.Symbol(m_.selector, 5);
        block_.Symbol(m_.position4, slot);
    } else {
        const unsigned lengthSlot = LengthSlotOf(length);
        block_.Symbol(m_.selector, 6);
        block_.Symbol(m_.length, lengthSlot);
        // Raw bits follow their modelled slot: the length extra bits after the length slot, and
        // for every match the position extra bits after the position slot.
        block_.Raw(length - kMinCodedLength - LengthBase(lengthSlot), LengthExtra(lengthSlot));
        block_.Symbol(m_.positionCoded, slot);
    }
    block_.Raw(distance - 1 - PositionBase(slot), PositionExtra(slot));
}

unsigned SymbolWriter::LiteralPrice(std::uint8_t byte) const {
    return m_.selector.Price(byte >> 6) + m_.literal[byte >> 6].Price(byte & 63);
}

unsigned SymbolWriter::MatchPrice(unsigned length, std::uint32_t distance) const {
    const unsigned slot = PositionSlotOf(distance);
    // Each raw bit costs a whole bit, 256 in these units; the price ignores how the models would
    // change within the match.
    const unsigned extra = PositionExtra(slot) * 256;
    if (length == 3) return m_.selector.Price(4) + m_.position3.Price(slot) + extra;
    if (length == 4) return m_.selector.Price(5) + m_.position4.Price(slot) + extra;
    const unsigned lengthSlot = LengthSlotOf(length);
    return m_.selector.Price(6) + m_.length.Price(lengthSlot) + LengthExtra(lengthSlot) * 256 +
           m_.positionCoded.Price(slot) + extra;
}

} // namespace zvpack::quantum
