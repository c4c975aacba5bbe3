// Turning zvpack's inputs into the pieces of a package.
#include "piece_sources.h"

#include <algorithm>

#include "cab_method.h"
#include "host_files.h"
#include "input_files.h"
#include "messages.h"
#include "piece_check.h"

namespace zvpack {

void PackingProgress::Collected(const std::vector<CabFileSpec>& files) {
    for (const CabFileSpec& f : files) {
        report_.File("added " + f.name + " (" + std::to_string(f.data.size()) + " bytes)");
        fileEnds_.push_back(Bytes() + f.data.size());
    }
    report_.SetTotals(Files(), Bytes());
}

void PackingProgress::Encoded(std::uint64_t bytes) {
    const auto done = std::upper_bound(fileEnds_.begin(), fileEnds_.end(), bytes) - fileEnds_.begin();
    report_.Progress(static_cast<unsigned>(done), bytes);
}

PackingWatch PackingProgress::Watch() {
    return {[this](const std::vector<CabFileSpec>& files) { Collected(files); },
            [this](std::uint64_t bytes) { Encoded(bytes); }};
}

namespace {

// Packs files [first, last) into one cabinet, telling `encoded` the bytes before `first` and those done.
bool PackRange(const std::vector<CabFileSpec>& files, std::size_t first, std::size_t last,
               const std::string& compress, const std::string& subject, std::vector<std::uint8_t>& cabinet,
               const PackingWatch& watch) {
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < first; ++i)
        before += files[i].data.size();
    std::function<void(std::uint64_t)> onBlock;
    if (watch.encoded) onBlock = [&watch, before](std::uint64_t bytes) { watch.encoded(before + bytes); };
    return PackCabinet({files.begin() + static_cast<std::ptrdiff_t>(first),
                        files.begin() + static_cast<std::ptrdiff_t>(last)},
                       compress, subject, cabinet, onBlock);
}

// Splits the files over cabinets of at most `limit` bytes each, in order. A group is first guessed by
// the files' own sizes, grown while the ratio its cabinet shows says more would fit, and shrunk a file
// at a time while its cabinet is too large. A file whose cabinet alone is too large gets one of its own.
bool PackPieces(const std::vector<CabFileSpec>& files, std::uint64_t limit, const std::string& compress,
                const std::string& subject, std::vector<std::vector<std::uint8_t>>& pieces,
                const PackingWatch& watch) {
    constexpr std::uint64_t kEntryAllowance = 64; // a file entry and its share of block headers
    for (std::size_t first = 0; first < files.size();) {
        std::size_t last = first + 1;
        std::uint64_t raw = files[first].data.size() + kEntryAllowance;
        while (last < files.size() && raw + files[last].data.size() + kEntryAllowance <= limit)
            raw += files[last++].data.size() + kEntryAllowance;
        std::vector<std::uint8_t> cabinet;
        if (!PackRange(files, first, last, compress, subject, cabinet, watch)) return false;
        for (int round = 0; round < 4 && last < files.size() && cabinet.size() <= limit; ++round) {
            const double ratio = static_cast<double>(cabinet.size()) / static_cast<double>(raw);
            std::size_t more = last;
            std::uint64_t moreRaw = raw;
            while (more < files.size() &&
                   static_cast<double>(moreRaw + files[more].data.size() + kEntryAllowance) * ratio <=
                       static_cast<double>(limit) * 0.97)
                moreRaw += files[more++].data.size() + kEntryAllowance;
            if (more == last) break;
            std::vector<std::uint8_t> larger;
            if (!PackRange(files, first, more, compress, subject, larger, watch)) return false;
            if (larger.size() > limit) break;
            cabinet = std::move(larger);
            last = more;
            raw = moreRaw;
        }
        while (cabinet.size() > limit && last - first > 1)
            if (!PackRange(files, first, --last, compress, subject, cabinet, watch)) return false;
        if (cabinet.size() > limit)
            ReportWarning(files[first].name, "takes a piece of its own: " + std::to_string(cabinet.size()) +
                                                 " bytes packed, more than --max-piece " +
                                                 std::to_string(limit));
        pieces.push_back(std::move(cabinet));
        first = last;
    }
    return true;
}

bool AddReadyPiece(const std::string& path, bool check, std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> cabinet;
    if (!ReadWholeFile(path, cabinet)) return false;
    if (check) {
        const std::string problem = StandAloneCabinetProblem(cabinet);
        if (!problem.empty()) {
            ReportError(path, "--piece: " + problem);
            return false;
        }
    }
    pieces.push_back(std::move(cabinet));
    return true;
}

} // namespace

bool CollectPieces(const std::vector<InputSpec>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces, const PackingWatch& watch) {
    CabMethod method;
    if (!ParseCabMethod(options.compress, method)) {
        ReportError(options.compress, std::string("unknown compression (") + kCabMethodChoices + ")");
        return false;
    }
    if (inputs.empty() && options.cabinetPieces.empty() && options.rawPieces.empty()) {
        ReportError("build", "no inputs: give files, folders or --piece FILE.cab");
        return false;
    }
    if (!inputs.empty()) {
        std::vector<CabFileSpec> files;
        if (!CollectInputFiles(inputs, options.rules, files)) return false;
        if (watch.collected) watch.collected(files);
        const std::string& subject = inputs.front().path;
        if (options.maxPiece && !files.empty()) {
            if (!PackPieces(files, options.maxPiece, options.compress, subject, pieces, watch)) return false;
        } else {
            std::vector<std::uint8_t> cabinet;
            if (!PackCabinet(std::move(files), options.compress, subject, cabinet, watch.encoded))
                return false;
            pieces.push_back(std::move(cabinet));
        }
    }
    for (const std::string& path : options.cabinetPieces)
        if (!AddReadyPiece(path, true, pieces)) return false;
    // Taken as they are, damaged ones included: tests build those on purpose.
    for (const std::string& path : options.rawPieces)
        if (!AddReadyPiece(path, false, pieces)) return false;
    return true;
}

} // namespace zvpack
