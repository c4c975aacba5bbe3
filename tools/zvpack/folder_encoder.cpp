// Choosing a folder's encoder, and the stored "encoder" that sends every block as it is.
#include "folder_encoder.h"

namespace zvpack {
namespace {

class StoredEncoder final : public FolderEncoder {
  public:
    bool EncodeBlock(const std::uint8_t* data, std::size_t size, bool, std::vector<std::uint8_t>& payload,
                     std::string&) override {
        // Copies the block unchanged, so encoding never fails and neither `last` nor `error` is
        // used.
        payload.assign(data, data + size);
        return true;
    }
    // Nothing carries from one block to the next, so a rewind needs no earlier blocks given again.
    std::size_t BlocksRemembered() const override { return 0; }
};

} // namespace

std::unique_ptr<FolderEncoder> MakeFolderEncoder(const CabMethod& method, int mszipLevel) {
    switch (method.compression) {
    case CabCompression::Stored:
        return std::make_unique<StoredEncoder>();
    case CabCompression::Mszip:
        if (mszipLevel == 0)
            mszipLevel = method.level == EncoderLevel::Best ? kMszipBestLevel : kMszipFastLevel;
        return MakeMszipEncoder(mszipLevel);
    case CabCompression::Quantum:
        return MakeQuantumEncoder(method.windowBits, method.level);
    case CabCompression::Lzx:
        return MakeLzxEncoder(method.windowBits, method.level);
    }
    // Reached only for a compression value outside the four cases.
    return nullptr;
}

} // namespace zvpack
