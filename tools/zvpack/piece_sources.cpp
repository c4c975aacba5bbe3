// Turning zvpack's inputs into the pieces of a package.
#include "piece_sources.h"

#include <algorithm>

#include "cab_method.h"
#include "host_files.h"
#include "input_files.h"
#include "messages.h"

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

bool CollectPieces(const std::vector<InputSpec>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces, const PackingWatch& watch) {
    CabMethod method;
    if (!ParseCabMethod(options.compress, method)) {
        ReportError(options.compress, std::string("unknown compression (") + kCabMethodChoices + ")");
        return false;
    }
    if (inputs.empty() && options.cabinetPieces.empty()) {
        ReportError("build", "no inputs: give files, folders or --piece FILE.cab");
        return false;
    }
    if (!inputs.empty()) {
        std::vector<CabFileSpec> files;
        if (!CollectInputFiles(inputs, options.rules, files)) return false;
        if (watch.collected) watch.collected(files);
        std::vector<std::uint8_t> cabinet;
        if (!PackCabinet(std::move(files), options.compress, inputs.front().path, cabinet, watch.encoded))
            return false;
        pieces.push_back(std::move(cabinet));
    }
    // Ready-made cabinets are taken as they are, damaged ones included: tests build those on purpose.
    for (const std::string& path : options.cabinetPieces) {
        std::vector<std::uint8_t> cabinet;
        if (!ReadWholeFile(path, cabinet)) return false;
        pieces.push_back(std::move(cabinet));
    }
    return true;
}

} // namespace zvpack
