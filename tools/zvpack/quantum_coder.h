// The Quantum entropy coder on the writing side: the seven adaptive models (updated and reordered as the
// reader's are), an arithmetic encoder whose interval arithmetic is the reader's decoder run backwards,
// and the assembly of one data block's payload, where raw extra bits sit in the same bit stream as the
// arithmetic code.
//
// The reader's decoder looks 16 bits ahead: it loads 16 code bits before the first symbol and takes raw
// bits from the stream at the point it has read to. So raw bits written after k renormalization shifts
// belong at code bit 16 + k, where the encoder has not yet decided the bits. The block writer therefore
// keeps the code bits and the raw values apart and merges them when the block is finished, after a
// flush that supplies exactly the 16 bits the decoder has loaded beyond the last shift.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvpack::quantum {

constexpr unsigned kMinWindowBits = 10;
constexpr unsigned kMaxWindowBits = 21;
constexpr unsigned kPositionSlots = 42;
constexpr unsigned kLengthSlots = 27;
constexpr unsigned kMinCodedLength = 5;
constexpr unsigned kMaxMatch = 259;
constexpr unsigned kMaxLength3Distance = 4096;   // position model of selector 4: bases below 4096
constexpr unsigned kMaxLength4Distance = 262144; // selector 5: bases below 2^18

// Position slot s: distance - 1 = PositionBase(s) + a value of PositionExtra(s) raw bits.
std::uint32_t PositionBase(unsigned slot);
unsigned PositionExtra(unsigned slot);
unsigned PositionSlotOf(std::uint32_t distance);
// Length slot s: length - 5 = LengthBase(s) + a value of LengthExtra(s) raw bits.
std::uint32_t LengthBase(unsigned slot);
unsigned LengthExtra(unsigned slot);
unsigned LengthSlotOf(std::uint32_t length);

// One adaptive model: n symbols, each starting at frequency 1.
class Model {
  public:
    void Init(unsigned symbols);
    unsigned Count() const { return count_; }
    // Where `symbol` sits now (the models reorder themselves).
    unsigned IndexOf(unsigned symbol) const { return index_[symbol]; }
    std::uint16_t Cumulative(unsigned entry) const { return cumulative_[entry]; }
    unsigned SymbolAt(unsigned entry) const { return symbol_[entry]; }
    // Counts one use of the entry, updating and reordering as the reader does.
    void Use(unsigned entry);
    // Estimated cost in 1/256 bits of coding `symbol` now.
    unsigned Price(unsigned symbol) const;

  private:
    void Update();
    unsigned count_ = 0;
    unsigned countdown_ = 0;
    std::uint16_t cumulative_[65] = {};
    std::uint16_t symbol_[65] = {};
    std::uint8_t index_[64] = {};
};

// The models of one folder.
struct Models {
    explicit Models(unsigned windowBits);
    Model selector;
    Model literal[4];
    Model length;
    Model position3;
    Model position4;
    Model positionCoded;
};

// One data block's bit stream.
class BlockWriter {
  public:
    BlockWriter();
    void Symbol(Model& model, unsigned symbol);
    void Raw(std::uint32_t value, unsigned bits);
    // Flushes the coder and returns the payload: the fewest whole bytes that hold every bit the decoder
    // takes, the last byte padded with zero bits.
    std::vector<std::uint8_t> Finish();
    // The number of meaningful bits in the payload Finish returned.
    std::size_t BitCount() const { return bitCount_; }

  private:
    void Emit(unsigned bit);
    std::uint32_t low_ = 0, high_ = 0xFFFF;
    std::size_t pending_ = 0; // underflow shifts whose bits are not known yet
    std::size_t shifts_ = 0;
    std::vector<std::uint8_t> code_; // one code bit per byte
    struct RawBits {
        std::size_t at; // code bit index the raw bits precede
        std::uint32_t value;
        unsigned bits;
    };
    std::vector<RawBits> raw_;
    std::size_t bitCount_ = 0;
};

// The block writer and models together, with the selector choices spelled out.
class SymbolWriter {
  public:
    explicit SymbolWriter(Models& models) : m_(models) {}
    void Literal(std::uint8_t byte);
    // A match of `length` (3 to 259) at `distance`; length 3 needs a distance of at most 4096, length 4
    // at most 262144.
    void Match(unsigned length, std::uint32_t distance);
    // Estimated cost in 1/256 bits of a literal, or of a match, with the models as they are now.
    unsigned LiteralPrice(std::uint8_t byte) const;
    unsigned MatchPrice(unsigned length, std::uint32_t distance) const;
    BlockWriter& Block() { return block_; }

  private:
    Models& m_;
    BlockWriter block_;
};

} // namespace zvpack::quantum
