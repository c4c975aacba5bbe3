// LZX encoder. Each frame (one data block of the folder) becomes one LZX block:
//   1. E8 translation of the frame, when the folder's first frame looked like x86 code;
//   2. the parse. Best level: matches at every position from the binary-tree finder (skipping inside
//      very long ones), then a near-optimal parse: shortest path over the frame's positions, with
//      literals, repeated-offset matches (R0-R2 tracked along each path) and explicit matches of every
//      usable length, priced first with the previous frame's code lengths and then again with the first
//      pass's own. Fast level (several times faster, about 8 % larger): a greedy parse with one step
//      of lazy evaluation over the longest repeated-offset and hash-chain matches, priced with the
//      previous frame's code lengths;
//   3. trees built from the final parse, the block written verbatim or aligned-offset, whichever is
//      smaller, or uncompressed when neither beats the raw bytes.
// Matches never cross the frame end, and each frame's bit stream ends on a 16-bit word, as the
// decoder starts every frame afresh.
#include "lzx_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "folder_encoder.h"
#include "lzx_format.h"
#include "lzx_huffman.h"
#include "lzx_match_finder.h"

namespace zvpack {

namespace lzx {

bool LooksLikeX86(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') return true;
    if (size >= 20 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F') {
        const unsigned machine = data[18] | data[19] << 8;
        return machine == 3 || machine == 62; // i386, x86-64
    }
    // A call's 32-bit displacement is small: its top two bytes are 00 00 or FF FF. Random bytes show
    // this about once a megabyte, text never; code about once every hundred bytes.
    std::size_t calls = 0;
    for (std::size_t i = 0; i + 5 <= size; ++i)
        if (data[i] == 0xE8 && data[i + 3] == data[i + 4] && (data[i + 3] == 0 || data[i + 3] == 0xFF))
            ++calls;
    return calls >= 8 && calls * 2048 >= size;
}

void TranslateE8(std::uint8_t* data, std::size_t size, std::uint32_t position,
                 std::uint32_t translationSize) {
    if (size <= 10) return;
    const std::int64_t limit = translationSize;
    for (std::size_t i = 0; i < size - 10;) {
        if (data[i] != 0xE8) {
            ++i;
            continue;
        }
        const std::int64_t cur = std::int64_t{position} + static_cast<std::int64_t>(i);
        std::uint8_t* p = data + i + 1;
        const std::int64_t rel =
            static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        // The decoder maps [0, limit) back by subtracting cur and [-cur, 0) by adding limit, and
        // leaves the rest; these three ranges of `rel` are their images.
        std::int64_t stored = rel;
        if (rel >= -cur && rel < limit - cur)
            stored = rel + cur;
        else if (rel >= limit - cur && rel < limit)
            stored = rel - limit;
        const auto v = static_cast<std::uint32_t>(stored);
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
        p[3] = static_cast<std::uint8_t>(v >> 24);
        i += 5;
    }
}

namespace {

// Search effort of a level. The best level finds matches at every position with the tree finder
// (`depth` nodes per search; a match of `nice` bytes is taken without looking at the positions it
// covers) and parses twice; the fast level parses greedily with one step of lazy evaluation, searching
// hash chains (`depth` links of the 8-byte chain, half as many of the 4-byte one, ending at a match of
// `nice` bytes) only where the parse stands. Fast at depth 8 and nice 64 against depth 16 and nice 32
// over one 4-byte chain: about 3 % smaller on the mixed corpus, in the same time.
struct Effort {
    bool lazy;
    unsigned depth;
    unsigned nice;
};
constexpr Effort kBestEffort{false, 32, 96};
constexpr Effort kFastEffort{true, 8, 64};

// Prices of symbols absent from the previous trees: rarer than anything coded.
constexpr std::uint32_t kUnseenMainCost = 14;
constexpr std::uint32_t kUnseenLengthCost = 12;
constexpr std::uint32_t kNoCost = std::numeric_limits<std::uint32_t>::max();

enum Kind : std::uint8_t { kLiteral, kRep0, kRep1, kRep2, kExplicit };

// Prices in bits of each main and length symbol, for the parse.
struct Costs {
    std::uint32_t main[kMaxMainSymbols];
    std::uint32_t length[kLengthSymbols];
};

struct Freqs {
    std::uint32_t main[kMaxMainSymbols];
    std::uint32_t length[kLengthSymbols];
    std::uint32_t aligned[kAlignedSymbols];
};

struct Lengths {
    std::uint8_t main[kMaxMainSymbols];
    std::uint8_t length[kLengthSymbols];
    std::uint8_t aligned[kAlignedSymbols];
};

// One position of the parse: the cheapest way found to reach it and the repeated offsets it leaves.
struct Node {
    std::uint32_t cost;
    std::uint32_t offset; // explicit or repeated match offset
    std::uint16_t length; // 1 for a literal
    std::uint8_t kind;
    std::uint32_t reps[3];
};

struct Step {
    std::uint32_t offset;
    std::uint16_t length;
    std::uint8_t kind;
};

// One pretree symbol of a tree's lengths: 0-16 a delta, 17/18 a zero run, 19 a run of one delta.
struct PretreeItem {
    std::uint8_t symbol;
    std::uint8_t extraBits;
    std::uint8_t extra;
    std::uint8_t delta; // symbol 19: the delta that follows
};

constexpr std::uint8_t Delta(std::uint8_t prev, std::uint8_t len) {
    return static_cast<std::uint8_t>((prev + 17 - len) % 17);
}

// The pretree items that send lengths [lo, hi) against the previous lengths.
void PlanTreeRange(const std::uint8_t* lens, const std::uint8_t* prev, unsigned lo, unsigned hi,
                   std::vector<PretreeItem>& items) {
    items.clear();
    for (unsigned i = lo; i < hi;) {
        if (lens[i] == 0) {
            unsigned run = 1;
            while (i + run < hi && run < 51 && lens[i + run] == 0)
                ++run;
            if (run >= 20) {
                items.push_back({18, 5, static_cast<std::uint8_t>(run - 20), 0});
                i += run;
                continue;
            }
            if (run >= 4) {
                items.push_back({17, 4, static_cast<std::uint8_t>(run - 4), 0});
                i += run;
                continue;
            }
        } else {
            // Runs of one length over equal previous lengths, so the delta is the same at every place.
            unsigned run = 1;
            while (i + run < hi && run < 5 && lens[i + run] == lens[i] && prev[i + run] == prev[i])
                ++run;
            if (run >= 4) {
                items.push_back({19, 1, static_cast<std::uint8_t>(run - 4), Delta(prev[i], lens[i])});
                i += run;
                continue;
            }
        }
        items.push_back({Delta(prev[i], lens[i]), 0, 0, 0});
        ++i;
    }
}

// A tree range's pretree and items, priced.
struct TreeRange {
    std::vector<PretreeItem> items;
    std::uint8_t pretree[kPretreeSymbols];
    std::uint32_t bits;

    void Plan(const std::uint8_t* lens, const std::uint8_t* prev, unsigned lo, unsigned hi) {
        PlanTreeRange(lens, prev, lo, hi, items);
        std::uint32_t freq[kPretreeSymbols] = {};
        for (const PretreeItem& it : items) {
            ++freq[it.symbol];
            if (it.symbol == 19) ++freq[it.delta];
        }
        BuildCodeLengths(freq, kPretreeSymbols, kMaxPretreeLength, pretree);
        bits = kPretreeSymbols * 4;
        for (const PretreeItem& it : items)
            bits += pretree[it.symbol] + it.extraBits + (it.symbol == 19 ? pretree[it.delta] : 0);
    }

    void Write(BitWriter& out) const {
        std::uint16_t codes[kPretreeSymbols];
        BuildCanonicalCodes(pretree, kPretreeSymbols, codes);
        for (unsigned s = 0; s < kPretreeSymbols; ++s)
            out.Put(pretree[s], 4);
        for (const PretreeItem& it : items) {
            out.Put(codes[it.symbol], pretree[it.symbol]);
            if (it.extraBits) out.Put(it.extra, it.extraBits);
            if (it.symbol == 19) out.Put(codes[it.delta], pretree[it.delta]);
        }
    }
};

std::uint32_t MatchCost(const Costs& c, unsigned slot, unsigned length) {
    const std::uint32_t* row = c.main + kNumChars + slot * kLengthHeaders;
    return length < kMinMatch + 7 ? row[length - kMinMatch] : row[7] + c.length[length - kMinMatch - 7];
}

class Encoder final : public FolderEncoder {
  public:
    Encoder(unsigned windowBits, const Effort& effort)
        : effort_(effort), slots_(SlotCount(windowBits)), mainSymbols_(kNumChars + slots_ * kLengthHeaders),
          history_(windowBits) {
        if (effort_.lazy)
            chain_.emplace(history_, windowBits, effort_.depth, effort_.nice);
        else
            tree_.emplace(history_, windowBits, effort_.depth, effort_.nice);
        // First frame's first pass: literals at 8 bits, matches dearer with the slot.
        for (unsigned s = 0; s < kMaxMainSymbols; ++s)
            costs_.main[s] = s < kNumChars ? 8 : 9 + (s - kNumChars) / kLengthHeaders / 4;
        std::fill(std::begin(costs_.length), std::end(costs_.length), 6);
    }

    bool EncodeBlock(const std::uint8_t* data, std::size_t size, bool last,
                     std::vector<std::uint8_t>& payload, std::string& error) override;

  private:
    void FindMatches(std::uint32_t n, bool last);
    void Parse(const std::uint8_t* cur, std::uint32_t n, const Costs& costs);
    void ParseLazy(const std::uint8_t* cur, std::uint32_t n, const Costs& costs);
    void Count(const std::uint8_t* cur, Freqs& freqs) const;
    void BuildLengths(const Freqs& freqs, Lengths& lens) const;
    void SetCosts(const Lengths& lens, Costs& costs) const;
    void WriteUncompressed(BitWriter& out, std::vector<std::uint8_t>& payload, const std::uint8_t* cur,
                           std::uint32_t n);
    void WriteSymbols(BitWriter& out, const std::uint8_t* cur, const Lengths& lens, bool aligned) const;

    Effort effort_;
    unsigned slots_;
    unsigned mainSymbols_;
    FolderHistory history_;
    std::optional<TreeFinder> tree_;   // best level
    std::optional<ChainFinder> chain_; // fast level
    std::uint64_t folderPos_ = 0;
    std::uint32_t frames_ = 0;
    bool finished_ = false;
    std::uint32_t translationSize_ = 0;
    std::uint32_t reps_[3] = {1, 1, 1};
    // Lengths in force at the decoder: the delta base of the next trees.
    std::uint8_t mainLens_[kMaxMainSymbols] = {};
    std::uint8_t lengthLens_[kLengthSymbols] = {};
    Costs costs_; // prices for the next frame's first pass

    std::vector<std::uint8_t> frame_;
    std::vector<Match> matches_;
    std::vector<std::uint32_t> matchBegin_;
    std::vector<std::uint64_t> deferred_; // positions of the frame's tail, inserted with the next frame
    std::vector<Node> nodes_;
    std::vector<Step> steps_;
    std::uint32_t endReps_[3] = {}; // the repeated offsets after steps_
};

void Encoder::FindMatches(std::uint32_t n, bool last) {
    // The previous frame's tail goes into the trees now that the bytes after it are known.
    const std::uint64_t end = folderPos_ + n;
    for (std::uint64_t pos : deferred_)
        tree_->Skip(pos, static_cast<unsigned>(std::min<std::uint64_t>(kMaxMatch, end - pos)));
    deferred_.clear();

    matches_.clear();
    matchBegin_.resize(n + 1);
    Match found[TreeFinder::kMaxResults];
    std::uint32_t skip = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        matchBegin_[i] = static_cast<std::uint32_t>(matches_.size());
        const unsigned maxLength = std::min(kMaxMatch, n - i);
        const bool defer = !last && maxLength < effort_.nice;
        if (defer) deferred_.push_back(folderPos_ + i);
        if (skip) {
            --skip;
            if (!defer) tree_->Skip(folderPos_ + i, maxLength);
            continue;
        }
        const unsigned count = defer ? tree_->Peek(folderPos_ + i, maxLength, found)
                                     : tree_->Find(folderPos_ + i, maxLength, found);
        matches_.insert(matches_.end(), found, found + count);
        if (count && found[count - 1].length >= effort_.nice) skip = found[count - 1].length - 1;
    }
    matchBegin_[n] = static_cast<std::uint32_t>(matches_.size());
}

void Encoder::Parse(const std::uint8_t* cur, std::uint32_t n, const Costs& c) {
    nodes_.resize(n + 1);
    for (Node& node : nodes_)
        node.cost = kNoCost;
    nodes_[0] = {0, 0, 0, kLiteral, {reps_[0], reps_[1], reps_[2]}};

    for (std::uint32_t i = 0; i < n; ++i) {
        const Node& at = nodes_[i];
        const std::uint32_t base = at.cost;
        auto relax = [&](std::uint32_t length, std::uint32_t cost, Kind kind, std::uint32_t offset,
                         std::uint32_t r0, std::uint32_t r1, std::uint32_t r2) {
            Node& to = nodes_[i + length];
            if (cost < to.cost) to = {cost, offset, static_cast<std::uint16_t>(length), kind, {r0, r1, r2}};
        };
        relax(1, base + c.main[cur[i]], kLiteral, 0, at.reps[0], at.reps[1], at.reps[2]);

        const unsigned maxLength = std::min(kMaxMatch, n - i);
        if (maxLength < kMinMatch) continue;
        const std::uint64_t history = folderPos_ + i;
        for (unsigned k = 0; k < 3; ++k) {
            const std::uint32_t r = at.reps[k];
            if (r > history || (k > 0 && r == at.reps[0]) || (k == 2 && r == at.reps[1])) continue;
            const std::uint8_t* m = cur + i - static_cast<std::ptrdiff_t>(r);
            if (m[0] != cur[i] || m[1] != cur[i + 1]) continue;
            const unsigned len = 2 + CommonLength(m + 2, cur + i + 2, maxLength - 2);
            // R1 and R2 swap places with R0.
            const std::uint32_t r0 = r, r1 = k == 1 ? at.reps[0] : at.reps[1],
                                r2 = k == 2 ? at.reps[0] : at.reps[2];
            for (unsigned l = len >= effort_.nice ? len : kMinMatch; l <= len; ++l)
                relax(l, base + MatchCost(c, k, l), static_cast<Kind>(kRep0 + k), r, r0, r1, r2);
        }
        unsigned done = kMinMatch;
        for (std::uint32_t m = matchBegin_[i]; m < matchBegin_[i + 1]; ++m) {
            const Match match = matches_[m];
            if (match.offset != at.reps[0] && match.offset != at.reps[1] && match.offset != at.reps[2]) {
                const unsigned slot = SlotOf(match.offset + 2);
                const std::uint32_t extra = base + ExtraBits(slot);
                for (unsigned l = done + 1; l <= match.length; ++l)
                    relax(l, extra + MatchCost(c, slot, l), kExplicit, match.offset, match.offset, at.reps[0],
                          at.reps[1]);
            }
            done = match.length;
        }
    }

    steps_.clear();
    for (std::uint32_t j = n; j > 0; j -= nodes_[j].length)
        steps_.push_back({nodes_[j].offset, nodes_[j].length, nodes_[j].kind});
    std::reverse(steps_.begin(), steps_.end());
    std::copy(std::begin(nodes_[n].reps), std::end(nodes_[n].reps), endReps_);
}

void Encoder::ParseLazy(const std::uint8_t* cur, std::uint32_t n, const Costs& c) {
    steps_.clear();
    std::uint32_t reps[3] = {reps_[0], reps_[1], reps_[2]};
    // The best step at position i among the longest match at each repeated offset and the longest
    // explicit match: the one that saves the most bits over sending its bytes as literals, priced with
    // the previous frame's trees.
    struct Choice {
        Step step{0, 1, kLiteral};
        std::int32_t saving = 0;
    };
    auto choose = [&](std::uint32_t i) {
        Choice best;
        const unsigned maxLength = std::min(kMaxMatch, n - i);
        if (maxLength < kMinMatch) return best;
        const std::uint64_t history = folderPos_ + i;
        std::int32_t literals[kMaxMatch + 1];
        literals[0] = 0;
        unsigned priced = 0;
        auto saving = [&](unsigned length, std::uint32_t cost) {
            for (; priced < length; ++priced)
                literals[priced + 1] = literals[priced] + static_cast<std::int32_t>(c.main[cur[i + priced]]);
            return literals[length] - static_cast<std::int32_t>(cost);
        };
        for (unsigned k = 0; k < 3; ++k) {
            const std::uint32_t r = reps[k];
            if (r > history) continue;
            const std::uint8_t* m = cur + i - static_cast<std::ptrdiff_t>(r);
            if (m[0] != cur[i] || m[1] != cur[i + 1]) continue;
            const unsigned len = 2 + CommonLength(m + 2, cur + i + 2, maxLength - 2);
            const std::int32_t v = saving(len, MatchCost(c, k, len));
            if (v > best.saving)
                best = {{r, static_cast<std::uint16_t>(len), static_cast<std::uint8_t>(kRep0 + k)}, v};
            if (len >= effort_.nice) return best;
        }
        const Match m = chain_->Find(history, maxLength);
        if (m.length) {
            const unsigned slot = SlotOf(m.offset + 2);
            const std::int32_t v = saving(m.length, ExtraBits(slot) + MatchCost(c, slot, m.length));
            if (v > best.saving) best = {{m.offset, static_cast<std::uint16_t>(m.length), kExplicit}, v};
        }
        return best;
    };
    Choice here = choose(0);
    for (std::uint32_t i = 0; i < n;) {
        if (here.step.kind != kLiteral && here.step.length < effort_.nice && i + 1 < n) {
            // One step of lazy evaluation: a literal and a better step one byte on.
            const Choice next = choose(i + 1);
            if (next.saving > here.saving) {
                steps_.push_back({0, 1, kLiteral});
                ++i;
                here = next;
                continue;
            }
        }
        const Step s = here.step;
        steps_.push_back(s);
        if (s.kind == kExplicit) {
            reps[2] = reps[1];
            reps[1] = reps[0];
            reps[0] = s.offset;
        } else if (s.kind != kLiteral) {
            std::swap(reps[0], reps[s.kind - kRep0]);
        }
        i += s.length;
        if (i < n) here = choose(i);
    }
    chain_->InsertUpTo(folderPos_ + n);
    std::copy(std::begin(reps), std::end(reps), endReps_);
}

void Encoder::Count(const std::uint8_t* cur, Freqs& f) const {
    std::memset(&f, 0, sizeof f);
    std::uint32_t pos = 0;
    for (const Step& s : steps_) {
        if (s.kind == kLiteral) {
            ++f.main[cur[pos]];
        } else {
            const unsigned slot = s.kind == kExplicit ? SlotOf(s.offset + 2) : s.kind - kRep0;
            const unsigned header = std::min<unsigned>(s.length - kMinMatch, 7);
            ++f.main[kNumChars + slot * kLengthHeaders + header];
            if (header == 7) ++f.length[s.length - kMinMatch - 7];
            if (s.kind == kExplicit && ExtraBits(slot) >= 3)
                ++f.aligned[(s.offset + 2 - kSlotBases.base[slot]) & 7];
        }
        pos += s.length;
    }
}

void Encoder::BuildLengths(const Freqs& f, Lengths& lens) const {
    BuildCodeLengths(f.main, mainSymbols_, kMaxCodeLength, lens.main);
    std::fill(lens.main + mainSymbols_, lens.main + kMaxMainSymbols, 0);
    // A length tree is sent even when no match needs it; two dummy codes keep it a complete code,
    // which every decoder accepts, where an empty one is not accepted everywhere.
    std::uint32_t lengthFreq[kLengthSymbols];
    std::copy(std::begin(f.length), std::end(f.length), lengthFreq);
    if (std::all_of(std::begin(lengthFreq), std::end(lengthFreq), [](std::uint32_t v) { return v == 0; }))
        lengthFreq[0] = lengthFreq[1] = 1;
    BuildCodeLengths(lengthFreq, kLengthSymbols, kMaxCodeLength, lens.length);
    BuildCodeLengths(f.aligned, kAlignedSymbols, kMaxAlignedLength, lens.aligned);
}

void Encoder::SetCosts(const Lengths& lens, Costs& c) const {
    for (unsigned s = 0; s < kMaxMainSymbols; ++s)
        c.main[s] = lens.main[s] ? lens.main[s] : kUnseenMainCost;
    for (unsigned s = 0; s < kLengthSymbols; ++s)
        c.length[s] = lens.length[s] ? lens.length[s] : kUnseenLengthCost;
}

void Encoder::WriteSymbols(BitWriter& out, const std::uint8_t* cur, const Lengths& lens, bool aligned) const {
    std::uint16_t mainCodes[kMaxMainSymbols], lengthCodes[kLengthSymbols], alignedCodes[kAlignedSymbols];
    BuildCanonicalCodes(lens.main, mainSymbols_, mainCodes);
    BuildCanonicalCodes(lens.length, kLengthSymbols, lengthCodes);
    if (aligned) BuildCanonicalCodes(lens.aligned, kAlignedSymbols, alignedCodes);
    std::uint32_t pos = 0;
    for (const Step& s : steps_) {
        if (s.kind == kLiteral) {
            out.Put(mainCodes[cur[pos]], lens.main[cur[pos]]);
            pos += 1;
            continue;
        }
        const unsigned slot = s.kind == kExplicit ? SlotOf(s.offset + 2) : s.kind - kRep0;
        const unsigned header = std::min<unsigned>(s.length - kMinMatch, 7);
        const unsigned sym = kNumChars + slot * kLengthHeaders + header;
        out.Put(mainCodes[sym], lens.main[sym]);
        if (header == 7) {
            const unsigned l = s.length - kMinMatch - 7;
            out.Put(lengthCodes[l], lens.length[l]);
        }
        const unsigned extra = ExtraBits(slot);
        if (s.kind == kExplicit && extra) {
            const std::uint32_t value = s.offset + 2 - kSlotBases.base[slot];
            if (aligned && extra >= 3) {
                if (extra > 3) out.Put(value >> 3, extra - 3);
                out.Put(alignedCodes[value & 7], lens.aligned[value & 7]);
            } else {
                out.Put(value, extra);
            }
        }
        pos += s.length;
    }
}

void Encoder::WriteUncompressed(BitWriter& out, std::vector<std::uint8_t>& payload, const std::uint8_t* cur,
                                std::uint32_t n) {
    out.Put(kUncompressed, 3);
    out.Put(n >> 16, 8);
    out.Put((n >> 8) & 0xFF, 8);
    out.Put(n & 0xFF, 8);
    // The decoder realigns by stepping back over its look-ahead word: on a word boundary that skips a
    // whole word, so one is sent.
    if (out.Aligned()) out.Put(0, 16);
    out.Align();
    for (std::uint32_t r : reps_)
        for (unsigned b = 0; b < 32; b += 8)
            payload.push_back(static_cast<std::uint8_t>(r >> b));
    payload.insert(payload.end(), cur, cur + n);
    if (n & 1) payload.push_back(0); // filler after an odd-length block
}

bool Encoder::EncodeBlock(const std::uint8_t* data, std::size_t size, bool last,
                          std::vector<std::uint8_t>& payload, std::string& error) {
    payload.clear();
    if (finished_) {
        error = "LZX: a block after the folder's last one";
        return false;
    }
    if (size > kFrameSize || (!last && size != kFrameSize)) {
        error = "LZX: every data block but a folder's last must hold 32768 bytes";
        return false;
    }
    if (folderPos_ + size > 0xF0000000u) {
        error = "LZX: folder too large";
        return false;
    }
    finished_ = last;
    const auto n = static_cast<std::uint32_t>(size);
    if (n == 0) return true;

    const bool first = frames_ == 0;
    frame_.assign(data, data + size);
    if (first && LooksLikeX86(frame_.data(), n)) translationSize_ = kE8TranslationSize;
    if (translationSize_ && frames_ < kE8FrameLimit)
        TranslateE8(frame_.data(), n, static_cast<std::uint32_t>(folderPos_), translationSize_);
    history_.Append(frame_.data(), n);
    const std::uint8_t* cur = history_.At(folderPos_);

    Freqs freqs;
    Lengths lens;
    if (effort_.lazy) {
        ParseLazy(cur, n, costs_);
        Count(cur, freqs);
        BuildLengths(freqs, lens);
    } else {
        FindMatches(n, last);
        Parse(cur, n, costs_);
        Count(cur, freqs);
        BuildLengths(freqs, lens);
        Costs costs;
        SetCosts(lens, costs);
        Parse(cur, n, costs);
        Count(cur, freqs);
        BuildLengths(freqs, lens);
    }
    SetCosts(lens, costs_);

    // Sizes in bits of the two compressed block types.
    const std::uint64_t headerBits = (first ? 1 + (translationSize_ ? 32 : 0) : 0) + 3 + 24;
    TreeRange trees[3];
    trees[0].Plan(lens.main, mainLens_, 0, kNumChars);
    trees[1].Plan(lens.main, mainLens_, kNumChars, mainSymbols_);
    trees[2].Plan(lens.length, lengthLens_, 0, kLengthSymbols);
    std::uint64_t verbatim = headerBits + trees[0].bits + trees[1].bits + trees[2].bits;
    for (unsigned s = 0; s < mainSymbols_; ++s)
        verbatim += std::uint64_t{freqs.main[s]} * lens.main[s];
    for (unsigned s = 0; s < kLengthSymbols; ++s)
        verbatim += std::uint64_t{freqs.length[s]} * lens.length[s];
    std::uint64_t alignedCodes = 0, alignedCount = 0;
    for (const Step& s : steps_)
        if (s.kind == kExplicit) verbatim += ExtraBits(SlotOf(s.offset + 2));
    for (unsigned s = 0; s < kAlignedSymbols; ++s) {
        alignedCodes += std::uint64_t{freqs.aligned[s]} * lens.aligned[s];
        alignedCount += freqs.aligned[s];
    }
    const std::uint64_t aligned =
        alignedCount ? verbatim - 3 * alignedCount + alignedCodes + 3 * kAlignedSymbols : UINT64_MAX;
    const bool useAligned = aligned < verbatim;
    const std::uint64_t compressedBytes = (std::min(verbatim, aligned) + 15) / 16 * 2;
    const std::uint64_t headerWords = (headerBits + 16) / 16 * 2; // always at least one bit of padding
    const std::uint64_t uncompressedBytes = headerWords + 12 + n + (n & 1);

    BitWriter out(payload);
    if (first) {
        out.Put(translationSize_ ? 1 : 0, 1);
        if (translationSize_) {
            out.Put(translationSize_ >> 16, 16);
            out.Put(translationSize_ & 0xFFFF, 16);
        }
    }
    if (uncompressedBytes <= compressedBytes) {
        WriteUncompressed(out, payload, cur, n);
    } else {
        out.Put(useAligned ? kAligned : kVerbatim, 3);
        out.Put(n >> 16, 8);
        out.Put((n >> 8) & 0xFF, 8);
        out.Put(n & 0xFF, 8);
        if (useAligned)
            for (unsigned s = 0; s < kAlignedSymbols; ++s)
                out.Put(lens.aligned[s], 3);
        for (const TreeRange& t : trees)
            t.Write(out);
        WriteSymbols(out, cur, lens, useAligned);
        out.Align();
        std::copy(std::begin(lens.main), std::end(lens.main), mainLens_);
        std::copy(std::begin(lens.length), std::end(lens.length), lengthLens_);
        std::copy(std::begin(endReps_), std::end(endReps_), reps_);
    }
    if (payload.size() > kMaxPayload) {
        error = "LZX: a frame's payload grew past the reader's buffer";
        return false;
    }
    folderPos_ += n;
    ++frames_;
    return true;
}

} // namespace

} // namespace lzx

std::unique_ptr<FolderEncoder> MakeLzxEncoder(unsigned windowBits, EncoderLevel level) {
    if (windowBits < lzx::kMinWindowBits || windowBits > lzx::kMaxWindowBits) return nullptr;
    return std::make_unique<lzx::Encoder>(windowBits,
                                          level == EncoderLevel::Best ? lzx::kBestEffort : lzx::kFastEffort);
}

} // namespace zvpack
