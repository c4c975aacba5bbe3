// Turning zvpack's inputs into the pieces of a package.
#include "piece_sources.h"

#include "cab_method.h"
#include "host_files.h"
#include "input_files.h"
#include "messages.h"

namespace zvpack {

bool CollectPieces(const std::vector<std::string>& inputs, const PieceOptions& options,
                   std::vector<std::vector<std::uint8_t>>& pieces) {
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
        if (!CollectInputFiles(inputs, files)) return false;
        std::vector<std::uint8_t> cabinet;
        if (!PackCabinet(std::move(files), options.compress, inputs.front(), cabinet)) return false;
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
