// The LZX format as the encoder writes it: frame and match limits, tree sizes, position slots, and the
// 16-bit-word bit writer.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvpack::lzx {

constexpr unsigned kMinWindowBits = 15;
constexpr unsigned kMaxWindowBits = 21;
// Each data block of a folder is one frame; every frame but the last holds exactly this many bytes, and
// the bit stream is realigned to a 16-bit word at each frame end.
constexpr std::uint32_t kFrameSize = 32768;
// A frame's payload may not exceed what the reader's compressed buffer holds.
constexpr std::uint32_t kMaxPayload = kFrameSize + 6144;
// Frames from this one on are never E8-translated.
constexpr std::uint32_t kE8FrameLimit = 32768;

constexpr unsigned kMinMatch = 2;
constexpr unsigned kMaxMatch = 257;
constexpr unsigned kNumChars = 256;
// Main symbol = 256 + slot * 8 + length header; header 7 means a length-tree symbol follows.
constexpr unsigned kLengthHeaders = 8;
constexpr unsigned kLengthSymbols = 249; // match lengths 9..257
constexpr unsigned kAlignedSymbols = 8;
constexpr unsigned kPretreeSymbols = 20;
constexpr unsigned kMaxSlots = 50; // window bits 21
constexpr unsigned kMaxMainSymbols = kNumChars + kMaxSlots * kLengthHeaders;
constexpr unsigned kRepeatSlots = 3; // slots 0-2 name R0, R1, R2

// Code length limits: main and length trees send lengths modulo 17, the pretree sends 4-bit lengths
// and the aligned-offset tree 3-bit lengths.
constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kMaxPretreeLength = 15;
constexpr unsigned kMaxAlignedLength = 7;

enum BlockType : unsigned { kVerbatim = 1, kAligned = 2, kUncompressed = 3 };

// Extra offset bits of a position slot: 0 for slots 0-3, slot / 2 - 1 up to slot 35, then 17.
constexpr unsigned ExtraBits(unsigned slot) {
    return slot < 4 ? 0 : slot < 36 ? slot / 2 - 1 : 17;
}

struct SlotBases {
    std::uint32_t base[kMaxSlots + 2] = {};
    constexpr SlotBases() {
        for (unsigned s = 0; s + 1 < kMaxSlots + 2; ++s)
            base[s + 1] = base[s] + (1u << ExtraBits(s));
    }
};
inline constexpr SlotBases kSlotBases;

// The slot of a formatted offset (match offset + 2 for explicit offsets): the slot whose range
// [base(slot), base(slot + 1)) holds it. Below slot 36 each power of two splits into two slots.
constexpr unsigned SlotOf(std::uint32_t formatted) {
    if (formatted < 4) return formatted;
    if (formatted >= kSlotBases.base[36]) return 36 + ((formatted - kSlotBases.base[36]) >> 17);
    const unsigned high = 31 - static_cast<unsigned>(std::countl_zero(formatted));
    return 2 * high + ((formatted >> (high - 1)) & 1);
}
static_assert(SlotOf(3) == 3 && SlotOf(4) == 4 && SlotOf(6) == 5 && SlotOf(8) == 6 && SlotOf(12) == 7);
static_assert(SlotOf(kSlotBases.base[35]) == 35 && SlotOf(kSlotBases.base[36] - 1) == 35);
static_assert(SlotOf(kSlotBases.base[49]) == 49 && SlotOf(kSlotBases.base[50] - 1) == 49);

// Position slots of a window: the fewest (at least 5) whose ranges reach the window size.
constexpr unsigned SlotCount(unsigned windowBits) {
    unsigned n = 5;
    while (kSlotBases.base[n] < (1u << windowBits))
        ++n;
    return n;
}
static_assert(SlotCount(15) == 30 && SlotCount(16) == 32 && SlotCount(17) == 34 && SlotCount(18) == 36 &&
              SlotCount(19) == 38 && SlotCount(20) == 42 && SlotCount(21) == 50);

// Bits go most significant first into 16-bit little-endian words.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Up to 17 bits at a time: the accumulator holds under 16 pending bits, so 32 bits suffice.
    void Put(std::uint32_t value, unsigned bits) {
        acc_ = (acc_ << bits) | value;
        pending_ += bits;
        while (pending_ >= 16) {
            pending_ -= 16;
            const auto word = static_cast<std::uint16_t>(acc_ >> pending_);
            out_.push_back(static_cast<std::uint8_t>(word));
            out_.push_back(static_cast<std::uint8_t>(word >> 8));
        }
        acc_ &= (1u << pending_) - 1;
    }
    bool Aligned() const { return pending_ == 0; }
    // Fills the current word with zero bits.
    void Align() {
        if (pending_) Put(0, 16 - pending_);
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint32_t acc_ = 0;
    unsigned pending_ = 0;
};

} // namespace zvpack::lzx
