// Quantum encoder: LZ77 over the folder's bytes with hash chains and one step of lazy evaluation, whose
// literals and matches go through the adaptive coder of quantum_coder.h. Choices between a short match
// and literals are priced with the models as they stand. A match never runs past the end of its data
// block (the reader refuses one that does); it may reach back into earlier blocks of the folder, as far
// as the window, which is all the history the encoder keeps.
//
// Levels differ in search effort only: the best level follows a chain up to 96 steps and stops only at
// the longest match the block allows; the fast level follows 24 steps, over chains of a 16 times larger
// hash table (fewer strings share one), and stops at a match of 64 bytes.
#include <algorithm>

#include "folder_encoder.h"
#include "folder_history.h"
#include "quantum_coder.h"

namespace zvpack {

namespace {

using namespace quantum;

// Chain links are folder positions plus this bias, so that 0 (an empty link) lies further back than any
// distance allowed.
constexpr std::uint32_t kBias = 1u << 22;
// Matches at least this long are taken without pricing them against literals or looking one byte on.
constexpr unsigned kGoodLength = 32;

// Chain steps per search, the match length that ends a search, and 2^hashBits chains.
struct Effort {
    unsigned chain;
    unsigned nice;
    unsigned hashBits;
};
constexpr Effort kFastEffort{24, 64, 20};
constexpr Effort kBestEffort{96, kMaxMatch, 16};
// The reader's compressed buffer: one block's payload may not exceed 32768 + 10240 bytes.
constexpr std::size_t kMaxPayload = 32768 + 10240;

class QuantumEncoder final : public FolderEncoder {
  public:
    QuantumEncoder(unsigned windowBits, Effort effort)
        : windowSize_(1u << windowBits), effort_(effort), models_(windowBits), history_(windowBits),
          head_(std::size_t{1} << effort.hashBits, 0), prev_(windowSize_, 0) {
        // A distance of the whole window would read the byte about to be replaced; stay below it.
        maxDistance_ = windowSize_ - 1;
    }

    bool EncodeBlock(const std::uint8_t* data, std::size_t size, bool, std::vector<std::uint8_t>& payload,
                     std::string& error) override {
        const std::uint64_t start = history_.End();
        if (start + size > 0xFFFFFFFFu - kBias) {
            error = "Quantum: folder too large";
            return false;
        }
        history_.Append(data, size);
        const std::uint64_t end = history_.End();
        SymbolWriter w(models_);

        Match next = Find(start, end);
        for (std::uint64_t p = start; p < end;) {
            const Match here = next;
            // The match one byte on matters only when this one is short enough to be passed over.
            const bool lazy = here.length < kGoodLength;
            if (lazy && p + 1 < end) next = Find(p + 1, end);
            if (!Worth(w, here, p) ||
                (here.length < kGoodLength && next.length > here.length && Worth(w, next, p + 1))) {
                w.Literal(*history_.At(p));
                ++p;
                if (!lazy && p < end) next = Find(p, end);
                continue;
            }
            w.Match(here.length, here.distance);
            p += here.length;
            if (p < end) next = Find(p, end);
        }
        payload = w.Block().Finish();
        if (payload.size() > kMaxPayload) {
            error = "a Quantum data block does not fit the reader's buffer";
            return false;
        }
        return true;
    }

  private:
    struct Match {
        unsigned length = 0;
        std::uint32_t distance = 0;
    };

    std::uint32_t Hash(std::uint64_t p) const {
        const std::uint8_t* b = history_.At(p);
        const std::uint32_t v = b[0] | b[1] << 8 | b[2] << 16;
        return (v * 2654435761u) >> (32 - effort_.hashBits);
    }

    // Enters every position before `upto` whose three bytes are known into the chains.
    void InsertUpTo(std::uint64_t upto) {
        for (; inserted_ < upto && inserted_ + 3 <= history_.End(); ++inserted_) {
            std::uint32_t& h = head_[Hash(inserted_)];
            prev_[inserted_ & (windowSize_ - 1)] = h;
            h = static_cast<std::uint32_t>(inserted_ + kBias);
        }
    }

    // The longest match at p that ends by `end`; among equals, the nearest. Lengths 3 and 4 only
    // within the distances their position models reach.
    Match Find(std::uint64_t p, std::uint64_t end) {
        InsertUpTo(p);
        Match best;
        const std::size_t limit = std::min<std::uint64_t>(kMaxMatch, end - p);
        if (limit < 3) return best;
        const std::uint8_t* cur = history_.At(p);
        const std::size_t nice = std::min<std::size_t>(effort_.nice, limit);
        std::uint32_t candidate = head_[Hash(p)];
        for (unsigned steps = 0; steps < effort_.chain; ++steps) {
            const std::uint64_t distance = p + kBias - candidate;
            if (distance > maxDistance_) break;
            const std::uint8_t* old = cur - distance;
            if (old[best.length] == cur[best.length] || best.length == 0) {
                const unsigned n = CommonLength(old, cur, limit);
                const bool usable = n >= 5 || (n == 4 && distance <= kMaxLength4Distance) ||
                                    (n == 3 && distance <= kMaxLength3Distance);
                if (n > best.length && usable) {
                    best = {n, static_cast<std::uint32_t>(distance)};
                    if (n >= nice) break;
                }
            }
            candidate = prev_[(candidate - kBias) & (windowSize_ - 1)];
        }
        return best;
    }

    // Whether the match is cheaper than its bytes as literals, priced with the models now.
    bool Worth(const SymbolWriter& w, const Match& m, std::uint64_t p) const {
        if (m.length < 3) return false;
        if (m.length >= 8) return true;
        unsigned literals = 0;
        const std::uint8_t* bytes = history_.At(p);
        for (unsigned i = 0; i < m.length; ++i)
            literals += w.LiteralPrice(bytes[i]);
        return w.MatchPrice(m.length, m.distance) < literals;
    }

    std::uint32_t windowSize_;
    std::uint32_t maxDistance_;
    Effort effort_;
    Models models_;
    FolderHistory history_;
    std::vector<std::uint32_t> head_; // hash -> latest biased position
    std::vector<std::uint32_t> prev_; // position & (windowSize_ - 1) -> the one before in its chain
    std::uint64_t inserted_ = 0;
};

} // namespace

std::unique_ptr<FolderEncoder> MakeQuantumEncoder(unsigned windowBits, EncoderLevel level) {
    if (windowBits < kMinWindowBits || windowBits > kMaxWindowBits) return nullptr;
    return std::make_unique<QuantumEncoder>(windowBits,
                                            level == EncoderLevel::Best ? kBestEffort : kFastEffort);
}

} // namespace zvpack
