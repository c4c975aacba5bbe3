/*
 * Tests a planned package's sizes against the stub's 32-bit limits and returns the first one
 * broken as a message. It also adds up the file sizes a cabinet's own listing gives, the kind of
 * total SizeLimitProblem weighs against kMaxContentBytes.
 */
#include "package_limits.h"

namespace zvpack {
namespace {

// Little-endian read; the top byte is widened first so the shift by 24 stays clear of int's sign
// bit.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::string SizeLimitProblem(const PackageSizes& sizes) {
    // Summed in 64 bits so a total past 4 GiB is seen rather than wrapped; pieces are checked in
    // order, naming the first oversized one.
    std::uint64_t total = sizes.stub + sizes.header;
    for (std::size_t k = 0; k < sizes.pieces.size(); ++k) {
        if (sizes.pieces[k] > kMaxPieceBytes)
            return "piece " + std::to_string(k + 1) + " would be " + std::to_string(sizes.pieces[k]) +
                   " bytes; the stub reads pieces of at most " + std::to_string(kMaxPieceBytes) + " bytes";
        total += sizes.pieces[k];
    }
    if (total > kMaxPackageBytes)
        return "the package would be " + std::to_string(total) +
               " bytes; the stub reads packages of at most " + std::to_string(kMaxPackageBytes) + " bytes";
    if (sizes.files > kMaxContentBytes)
        return "its files would add up to " + std::to_string(sizes.files) +
               " bytes; the stub extracts at most " + std::to_string(kMaxContentBytes) + " bytes";
    return "";
}

std::uint64_t ListedFileBytes(const std::vector<std::uint8_t>& cabinet) {
    // The cabinet header is 36 fixed bytes: offset 16 holds where the file entries begin and
    // offset 28 their count. Each entry is 16 fixed bytes starting with the file's size, then a
    // NUL-terminated name.
    constexpr std::size_t kFixedHeader = 36, kEntryFixed = 16;
    if (cabinet.size() < kFixedHeader || cabinet[0] != 'M' || cabinet[1] != 'S' || cabinet[2] != 'C' ||
        cabinet[3] != 'F')
        return 0;
    std::size_t at = U32(&cabinet[16]);
    const unsigned count = cabinet[28] | cabinet[29] << 8;
    std::uint64_t total = 0;
    // Stops when an entry's fixed part would not fit, so a cut-short cabinet yields the sum of the
    // entries read so far.
    for (unsigned k = 0; k < count && at + kEntryFixed < cabinet.size(); ++k) {
        total += U32(&cabinet[at]);
        at += kEntryFixed;
        while (at < cabinet.size() && cabinet[at])
            ++at;
        ++at;
    }
    return total;
}

} // namespace zvpack
