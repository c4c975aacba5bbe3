// Whether a ready-made cabinet can be a piece of a package.
#include "piece_check.h"

#include <fcntl.h>
#include <unistd.h>

#include "cabinet_layout.h"
#include "host_cabinet_reader.h"

namespace zvpack {
namespace {

using cabinet_detail::Le16;
using cabinet_detail::Le32;

// Set when the reader meets a file that belongs to a neighbouring cabinet.
struct DecodeCheck {
    // Lets StandAloneCabinetProblem tell a failure caused by a neighbouring cabinet from other
    // decode faults.
    bool continued = false;
};

// Each file is written to /dev/null, so the decoder runs over all the data without keeping any. A
// partial file or a request for the next cabinet is recorded and answered with -1.
std::int32_t OnDecodeNotify(std::int32_t kind, CabinetNotification* n) {
    auto& check = *static_cast<DecodeCheck*>(n->user);
    switch (kind) {
    case CAB_NOTE_PARTIAL_FILE:
    case CAB_NOTE_NEXT_CABINET:
        check.continued = true;
        return -1;
    case CAB_NOTE_COPY_FILE:
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    case CAB_NOTE_CLOSE_FILE:
        ::close(n->fileHandle);
        return 1;
    default:
        return 0;
    }
}

// The folder index of a file entry that says it is continued from or into another cabinet, or 0.
std::uint16_t ContinuedFileEntry(const std::vector<std::uint8_t>& cabinet, std::string& name) {
    const std::uint8_t* data = cabinet.data();
    std::size_t at = Le32(data + CAB_HEADER_FIRST_FILE);
    for (unsigned i = 0, files = Le16(data + CAB_HEADER_FILES); i < files; ++i) {
        if (at + CAB_FILE_ENTRY_SIZE > cabinet.size()) return 0; // the decoder names the damage
        const std::uint16_t folder = Le16(data + at + CAB_FILE_FOLDER);
        at += CAB_FILE_ENTRY_SIZE;
        name.clear();
        while (at < cabinet.size() && data[at])
            name.push_back(static_cast<char>(data[at++]));
        // Skips the NUL; a name that runs off the end leaves `at` past the size, and the next
        // entry's bounds test returns 0.
        ++at;
        if (folder >= CAB_FOLDER_CONTINUED_FROM_PREVIOUS) return folder;
    }
    return 0;
}

} // namespace

std::string StandAloneCabinetProblem(const std::vector<std::uint8_t>& cabinet) {
    if (cabinet.size() < CAB_HEADER_SIZE || !cabinet_detail::HasCabinetSignature(cabinet.data()))
        return "not a cabinet: it does not start with a cabinet header (MSCF)";
    const std::uint16_t flags = Le16(cabinet.data() + CAB_HEADER_FLAGS);
    const unsigned index = Le16(cabinet.data() + CAB_HEADER_INDEX);
    // A nonzero index alone marks a member of a set; it is shown counting from 1.
    if (flags & (CAB_FLAG_PREVIOUS | CAB_FLAG_NEXT) || index != 0)
        return "cabinet " + std::to_string(index + 1) + " of a multi-cabinet set" +
               (flags & CAB_FLAG_PREVIOUS ? ", after a previous cabinet" : "") +
               (flags & CAB_FLAG_NEXT ? ", before a next cabinet" : "") +
               "; a piece must be a stand-alone cabinet (repack the set as one cabinet)";
    std::string name;
    // The header and entry checks come before decoding because they can name the exact file or
    // flag.
    if (const std::uint16_t folder = ContinuedFileEntry(cabinet, name))
        return "file \"" + name + "\" is continued " +
               (folder == CAB_FOLDER_CONTINUED_TO_NEXT         ? "into the next cabinet"
                : folder == CAB_FOLDER_CONTINUED_FROM_PREVIOUS ? "from the previous cabinet"
                                                               : "from the previous cabinet into the next") +
               "; a piece must hold whole files";
    HostCabinetReader reader;
    DecodeCheck check;
    if (reader.CopyFromMemory("piece", "cabinet", cabinet, OnDecodeNotify, &check)) return {};
    // The reader's error code alone would not say that the failure came from a neighbouring
    // cabinet.
    if (check.continued)
        return "a file is continued from or into another cabinet; a piece must hold whole files";
    return std::string("the cabinet does not decode: ") + CabinetErrorText(reader.error().code);
}

} // namespace zvpack
