// SZDD compression: greedy LZSS with one step of lazy matching, hash chains over 3-byte prefixes.
//
// Matches only refer to bytes of the data itself, never to the ring's initial spaces, and reach back
// at most 4095 bytes, so that a decoder's treatment of the untouched ring does not matter. A match
// may overlap the bytes it produces (distance below its length): decoders copy byte by byte.
#include "szdd_codec.h"

#include <algorithm>
#include <cstring>

namespace zvpack {
namespace {

constexpr std::size_t kRingSize = 4096;
// The ring slot of input byte `at` is (4080 + at) % 4096, the same start the expander uses; for
// example, byte 20 lands in slot 4.
constexpr std::size_t kFirstWrite = kRingSize - 16;
constexpr std::size_t kMinMatch = 3;
// A length is stored as length - 3 in a 4-bit field, so 15 + 3 = 18 is the longest match an item
// can hold.
constexpr std::size_t kMaxMatch = 18;
constexpr std::size_t kMaxDistance = kRingSize - 1;
constexpr std::size_t kHashBits = 14;
// Caps the candidates tried per position to bound the search time; a longer match further down the
// chain can then be missed.
constexpr unsigned kMaxChain = 256;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Each hash of 3 bytes has a head holding its newest position; `previous` links every position to
// the older one with the same hash. `data` is held by reference and must outlive the finder.
struct MatchFinder {
    const std::vector<std::uint8_t>& data;
    std::vector<std::uint32_t> head = std::vector<std::uint32_t>(1u << kHashBits, kNone);
    std::vector<std::uint32_t> previous; // chain link per position
    std::size_t inserted = 0;            // positions below this are in the chains

    explicit MatchFinder(const std::vector<std::uint8_t>& d) : data(d), previous(d.size(), kNone) {}

    std::uint32_t Hash(std::size_t at) const {
        // Packs the three bytes at `at` into 24 bits; callers keep at + 2 inside the data.
        const std::uint32_t v = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    // Positions are inserted once each, in order, since `inserted` only grows. The last two
    // positions have no 3-byte prefix and stay out of every chain.
    void InsertUpTo(std::size_t end) {
        for (; inserted < end; ++inserted) {
            if (inserted + kMinMatch > data.size()) continue;
            const std::uint32_t h = Hash(inserted);
            previous[inserted] = head[h];
            head[h] = static_cast<std::uint32_t>(inserted);
        }
    }

    // Longest match for position `at` (whose predecessors are inserted): length and distance.
    std::size_t Find(std::size_t at, std::size_t& distance) {
        // Only positions before `at` are inserted, so every candidate lies behind it and each
        // distance is at least 1.
        InsertUpTo(at);
        if (at + kMinMatch > data.size()) return 0;
        // With 10 bytes left the limit is 10; with 100 left it is 18.
        const std::size_t limit = std::min(kMaxMatch, data.size() - at);
        std::size_t best = 0;
        unsigned steps = 0;
        // Chains run newest first, so distances only grow, and the first candidate beyond 4095
        // ends the search. A hash collision just gives a short n that loses.
        for (std::uint32_t c = head[Hash(at)]; c != kNone && steps < kMaxChain; c = previous[c], ++steps) {
            if (at - c > kMaxDistance) break;
            std::size_t n = 0;
            // The compare may run from c into `at` itself, which gives the overlapping matches the
            // decoder copies byte by byte.
            while (n < limit && data[c + n] == data[at + n])
                ++n;
            if (n > best) {
                best = n;
                distance = at - c;
                if (n == limit) break;
            }
        }
        // Matches of 1 or 2 bytes are not worth an item and come back as 0, meaning a literal.
        return best >= kMinMatch ? best : 0;
    }
};

// Puts a flag byte before each group of 8 items and sets a bit in it for each literal; a match
// leaves its bit 0.
class ItemWriter {
  public:
    explicit ItemWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Literal(std::uint8_t b) {
        Begin();
        out_[flagAt_] |= static_cast<std::uint8_t>(1u << items_);
        out_.push_back(b);
        ++items_;
    }
    void Match(std::size_t ringPosition, std::size_t length) {
        Begin();
        out_.push_back(static_cast<std::uint8_t>(ringPosition & 0xFF));
        // Example: slot 0xABC, length 5 gives bytes 0xBC and 0xA2, the high nibble of the slot
        // above length - 3.
        out_.push_back(static_cast<std::uint8_t>((ringPosition >> 4 & 0xF0) | (length - kMinMatch)));
        ++items_;
    }

  private:
    // After 8 items this appends a zero flag byte and records its offset. A last group of fewer
    // than 8 items leaves its unused bits 0; the expander stops at the stated length.
    void Begin() {
        if (items_ < 8) return;
        flagAt_ = out_.size();
        out_.push_back(0);
        items_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::size_t flagAt_ = 0;
    unsigned items_ = 8; // a new flag byte before the first item
};

} // namespace

bool IsSzdd(const std::vector<std::uint8_t>& data) {
    return data.size() >= sizeof kSzddMagic && std::memcmp(data.data(), kSzddMagic, sizeof kSzddMagic) == 0;
}

std::vector<std::uint8_t> SzddCompress(const std::vector<std::uint8_t>& data,
                                       std::uint8_t lastNameCharacter) {
    // Magic, mode, name character and a 4-byte length make the 14 header bytes the expander
    // expects.
    std::vector<std::uint8_t> out(kSzddMagic, kSzddMagic + sizeof kSzddMagic);
    out.push_back('A');
    out.push_back(lastNameCharacter);
    // Sizes above 4 GiB - 1 are truncated here.
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));

    MatchFinder finder(data);
    ItemWriter items(out);
    std::size_t at = 0;
    std::size_t distance = 0;
    std::size_t length0 = finder.Find(0, distance);
    while (at < data.size()) {
        if (length0 == 0) {
            items.Literal(data[at]);
            ++at;
            length0 = finder.Find(at, distance);
            continue;
        }
        // Lazy step: a longer match one byte later wins over this one.
        std::size_t nextDistance = 0;
        // Find(at + 1) first inserts `at`, so the later match may start at the current byte.
        const std::size_t length1 = finder.Find(at + 1, nextDistance);
        // Only a strictly longer match wins; on a tie the current one is kept. For 3 versus 5, a
        // literal goes out and the 5-byte match gets its own lazy step next.
        if (length1 > length0) {
            items.Literal(data[at]);
            ++at;
            length0 = length1;
            distance = nextDistance;
            continue;
        }
        // The source slot is that of byte at - distance: at 5000 and distance 100 give (4080 +
        // 4900) % 4096 = 788.
        items.Match((kFirstWrite + at - distance) % kRingSize, length0);
        at += length0;
        // This Find also inserts the positions the match skipped.
        length0 = finder.Find(at, distance);
    }
    return out;
}

bool SzddExpand(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out) {
    if (file.size() < kSzddHeaderSize || !IsSzdd(file) || file[8] != 'A') return false;
    const std::uint32_t length =
        file[10] | file[11] << 8 | file[12] << 16 | static_cast<std::uint32_t>(file[13]) << 24;
    out.clear();
    std::uint8_t ring[kRingSize];
    // A space-filled ring with writing from 4080 matches the compressor's slot numbering.
    std::memset(ring, ' ', sizeof ring);
    std::size_t write = kFirstWrite;
    std::size_t in = kSzddHeaderSize;
    // Every byte goes into the ring, but only bytes up to the stated length reach `out`.
    auto put = [&](std::uint8_t b) {
        ring[write] = b;
        write = (write + 1) % kRingSize;
        if (out.size() < length) out.push_back(b);
    };
    while (out.size() < length && in < file.size()) {
        const std::uint8_t flags = file[in++];
        // Flag bits are read low first; reaching the length ends the group early, and any
        // remaining input is ignored.
        for (unsigned bit = 0; bit < 8 && out.size() < length; ++bit) {
            if (flags >> bit & 1) {
                if (in >= file.size()) return false;
                put(file[in++]);
            } else {
                if (in + 2 > file.size()) return false;
                std::size_t position = file[in] | (file[in + 1] & 0xF0) << 4;
                const std::size_t n = (file[in + 1] & 0x0F) + kMinMatch;
                in += 2;
                // The copy goes byte by byte, so an overlapping match reads bytes it has just
                // written; a slot one behind `write` with length 5 repeats one byte five times.
                for (std::size_t k = 0; k < n; ++k) {
                    put(ring[position]);
                    position = (position + 1) % kRingSize;
                }
            }
        }
    }
    // This is false only when the input ran out before the stated length was reached.
    return out.size() == length;
}

} // namespace zvpack
