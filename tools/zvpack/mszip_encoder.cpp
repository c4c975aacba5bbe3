// The MSZIP encoder: each block is "CK" and one deflate stream made by zlib, which may refer to the
// previous block when that one was a whole 32768 bytes (the decoder's history is exactly one block).
#include <zlib.h>

#include <cstring>

#include "cabinet_layout.h"
#include "folder_encoder.h"

namespace zvpack {
namespace {

class MszipEncoder final : public FolderEncoder {
  public:
    explicit MszipEncoder(int level) : level_(level) {}
    ~MszipEncoder() override {
        if (ready_) deflateEnd(&z_);
    }
    MszipEncoder(const MszipEncoder&) = delete;
    MszipEncoder& operator=(const MszipEncoder&) = delete;

    bool EncodeBlock(const std::uint8_t* data, std::size_t n, bool, std::vector<std::uint8_t>& out,
                     std::string& error) override {
        if (!Encode(data, n, out)) {
            error = "zlib could not compress a block";
            return false;
        }
        previous_.assign(data, data + n);
        return true;
    }
    std::size_t BlocksRemembered() const override { return 1; }

  private:
    bool Encode(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
        if (!ready_) {
            std::memset(&z_, 0, sizeof z_);
            // memLevel 9 keeps zlib's symbol buffer at 32 Ki entries, so a block is rarely cut into
            // several deflate blocks, each of which would add its own header.
            if (deflateInit2(&z_, level_, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
            ready_ = true;
        } else if (deflateReset(&z_) != Z_OK) {
            return false;
        }
        if (previous_.size() == CAB_MAX_BLOCK_SIZE &&
            deflateSetDictionary(&z_, previous_.data(), CAB_MAX_BLOCK_SIZE) != Z_OK)
            return false;
        out.assign(2 + deflateBound(&z_, static_cast<uLong>(n)) + 16, 0);
        out[0] = 'C';
        out[1] = 'K';
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(n);
        z_.next_out = out.data() + 2;
        z_.avail_out = static_cast<uInt>(out.size() - 2);
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(out.size() - z_.avail_out);
        // Never larger than one stored deflate block: a reader's compressed buffer holds 32768 + 12.
        if (out.size() > 2 + 5 + n) EncodeAsStoredBlock(data, n, out);
        return true;
    }

    // A final stored deflate block: header bits 1 (last) and 00 (stored) padded to a byte, LEN, NLEN.
    static void EncodeAsStoredBlock(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
        const auto len = static_cast<std::uint16_t>(n);
        out = {'C',
               'K',
               0x01,
               static_cast<std::uint8_t>(len),
               static_cast<std::uint8_t>(len >> 8),
               static_cast<std::uint8_t>(~len),
               static_cast<std::uint8_t>(~len >> 8)};
        out.insert(out.end(), data, data + n);
    }

    int level_;
    bool ready_ = false;
    z_stream z_;
    std::vector<std::uint8_t> previous_; // the last block encoded
};

} // namespace

std::unique_ptr<FolderEncoder> MakeMszipEncoder(int level) {
    return std::make_unique<MszipEncoder>(level);
}

} // namespace zvpack
