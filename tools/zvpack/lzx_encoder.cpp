// LZX encoder: not written yet.
#include "folder_encoder.h"

namespace zvpack {

std::unique_ptr<FolderEncoder> MakeLzxEncoder(unsigned) {
    return nullptr;
}

} // namespace zvpack
