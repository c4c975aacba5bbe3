// Turning zvpack's inputs into the pieces of a package.
#include "piece_sources.h"

#include <algorithm>

#include "cab_method.h"
#include "host_files.h"
#include "input_files.h"
#include "messages.h"
#include "package_limits.h"
#include "piece_check.h"

namespace zvpack {

void PackingProgress::Collected(const std::vector<CabFileSpec>& files) {
    for (const CabFileSpec& f : files) {
        report_.File("added " + f.name + " (" + std::to_string(f.Size()) + " bytes)");
        fileEnds_.push_back(Bytes() + f.Size());
    }
    report_.SetTotals(Files(), Bytes());
}

void PackingProgress::Encoded(std::uint64_t bytes) {
    const auto done = std::upper_bound(fileEnds_.begin(), fileEnds_.end(), bytes) - fileEnds_.begin();
    report_.Progress(static_cast<unsigned>(done), bytes);
}

PackingWatch PackingProgress::Watch() {
    return {[this](const std::vector<CabFileSpec>& files) {
                Collected(files);
                return true;
            },
            [this](std::uint64_t bytes) { Encoded(bytes); }};
}

bool MemoryPieceStore::StartPiece() {
    piece_.bytes.clear();
    return true;
}

bool MemoryPieceStore::DropPiece() {
    piece_.bytes.clear();
    return true;
}

bool MemoryPieceStore::EndPiece() {
    pieces_.push_back(std::move(piece_.bytes));
    piece_.bytes.clear();
    return true;
}

namespace {

// Packs files [first, last) into a new piece of `store`, telling `encoded` the bytes before `first` and
// those done.
bool PackRange(const std::vector<CabFileSpec>& files, std::size_t first, std::size_t last,
               const std::string& compress, const std::string& subject, PieceStore& store,
               const PackingWatch& watch) {
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < first; ++i)
        before += files[i].Size();
    std::function<void(std::uint64_t)> onBlock;
    if (watch.encoded) onBlock = [&watch, before](std::uint64_t bytes) { watch.encoded(before + bytes); };
    return store.StartPiece() && PackCabinet({files.begin() + static_cast<std::ptrdiff_t>(first),
                                              files.begin() + static_cast<std::ptrdiff_t>(last)},
                                             compress, subject, store, onBlock);
}

// Packs files [first, last) again in place of the piece being made.
bool RepackRange(const std::vector<CabFileSpec>& files, std::size_t first, std::size_t last,
                 const std::string& compress, const std::string& subject, PieceStore& store,
                 const PackingWatch& watch) {
    return store.DropPiece() && PackRange(files, first, last, compress, subject, store, watch);
}

// Splits the files over cabinets of at most `limit` bytes each, in order. A group is first guessed by
// the files' own sizes, grown while the ratio its cabinet shows says more would fit, and shrunk a file
// at a time while its cabinet is too large. A file whose cabinet alone is too large gets one of its own.
// Each trial is written where the piece goes; one that is not kept is dropped and the group packed again.
bool PackPieces(const std::vector<CabFileSpec>& files, std::uint64_t limit, const std::string& compress,
                const std::string& subject, PieceStore& store, const PackingWatch& watch) {
    constexpr std::uint64_t kEntryAllowance = 64; // a file entry and its share of block headers
    for (std::size_t first = 0; first < files.size();) {
        std::size_t last = first + 1;
        std::uint64_t raw = files[first].Size() + kEntryAllowance;
        while (last < files.size() && raw + files[last].Size() + kEntryAllowance <= limit)
            raw += files[last++].Size() + kEntryAllowance;
        if (!PackRange(files, first, last, compress, subject, store, watch)) return false;
        for (int round = 0; round < 4 && last < files.size() && store.PieceSize() <= limit; ++round) {
            const double ratio = static_cast<double>(store.PieceSize()) / static_cast<double>(raw);
            std::size_t more = last;
            std::uint64_t moreRaw = raw;
            while (more < files.size() &&
                   static_cast<double>(moreRaw + files[more].Size() + kEntryAllowance) * ratio <=
                       static_cast<double>(limit) * 0.97)
                moreRaw += files[more++].Size() + kEntryAllowance;
            if (more == last) break;
            if (!RepackRange(files, first, more, compress, subject, store, watch)) return false;
            if (store.PieceSize() > limit) {
                if (!RepackRange(files, first, last, compress, subject, store, watch)) return false;
                break;
            }
            last = more;
            raw = moreRaw;
        }
        while (store.PieceSize() > limit && last - first > 1)
            if (!RepackRange(files, first, --last, compress, subject, store, watch)) return false;
        if (store.PieceSize() > limit)
            ReportWarning(files[first].name,
                          "takes a piece of its own: " + std::to_string(store.PieceSize()) +
                              " bytes packed, more than --max-piece " + std::to_string(limit));
        if (!store.EndPiece()) return false;
        first = last;
    }
    return true;
}

// A ready-made cabinet, read whole (it is checked as a whole) and stored as it is.
bool AddReadyPiece(const std::string& path, bool check, PieceStore& store, std::uint64_t& listedBytes) {
    std::vector<std::uint8_t> cabinet;
    if (!ReadWholeFile(path, cabinet)) return false;
    if (check) {
        const std::string problem = StandAloneCabinetProblem(cabinet);
        if (!problem.empty()) {
            ReportError(path, "--piece: " + problem);
            return false;
        }
    }
    listedBytes += ListedFileBytes(cabinet);
    return store.StartPiece() && store.Begin(0) && store.Data(cabinet.data(), cabinet.size()) &&
           store.Head({}) && store.EndPiece();
}

} // namespace

std::size_t PlainPieceCount(const std::vector<InputSpec>& inputs, const PieceOptions& options) {
    return (inputs.empty() ? 0 : 1) + options.cabinetPieces.size() + options.rawPieces.size();
}

bool CollectPieces(const std::vector<InputSpec>& inputs, const PieceOptions& options, PieceStore& store,
                   std::uint64_t& listedBytes, const PackingWatch& watch) {
    listedBytes = 0;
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
        if (watch.collected && !watch.collected(files)) return false;
        for (const CabFileSpec& f : files)
            listedBytes += f.Size();
        const std::string& subject = inputs.front().path;
        if (options.maxPiece && !files.empty()) {
            if (!PackPieces(files, options.maxPiece, options.compress, subject, store, watch)) return false;
        } else if (!store.StartPiece() ||
                   !PackCabinet(files, options.compress, subject, store, watch.encoded) ||
                   !store.EndPiece()) {
            return false;
        }
    }
    for (const std::string& path : options.cabinetPieces)
        if (!AddReadyPiece(path, true, store, listedBytes)) return false;
    // Taken as they are, damaged ones included: tests build those on purpose.
    for (const std::string& path : options.rawPieces)
        if (!AddReadyPiece(path, false, store, listedBytes)) return false;
    return true;
}

bool CollectPieces(const std::vector<InputSpec>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces, const PackingWatch& watch) {
    MemoryPieceStore store(pieces);
    std::uint64_t listedBytes = 0;
    return CollectPieces(inputs, options, store, listedBytes, watch);
}

} // namespace zvpack
