// Fuzzes zvpack's package reader on whole files: the image end from the section table, the header
// length, the scrambled block and its records, the piece table, and what verify does with them (piece
// bounds and CRC-32, deciphering, SZDD expansion of blob records): nothing may read outside the file
// or the block, and every piece that is reported inside the file must lie inside it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crc32.h"
#include "header_scrambler.h"
#include "package_reader.h"
#include "password_digest.h"
#include "szdd_codec.h"

namespace {

// A minimal executable image of 512 bytes: one section whose raw data ends where the file's header
// does, so that the package starts at offset 512.
std::vector<std::uint8_t> MinimalImage() {
    std::vector<std::uint8_t> image(512, 0);
    image[0] = 'M';
    image[1] = 'Z';
    image[60] = 64; // PE header offset
    std::memcpy(image.data() + 64, "PE\0\0", 4);
    image[64 + 4 + 2] = 1;      // one section, no optional header
    image[64 + 24 + 20] = 0x00; // PointerToRawData = 512
    image[64 + 24 + 21] = 0x02;
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 20) return 0;
    std::vector<std::uint8_t> file;
    // Mode 1: the input is a header block (scrambled here) and the bytes behind it, behind a valid
    // image, so that the fuzzer reaches the records; otherwise the input is the whole file.
    if (data[0] & 1) {
        file = MinimalImage();
        const std::size_t blockLength = std::min<std::size_t>(data[1] * 4u, size - 2);
        std::vector<std::uint8_t> block(data + 2, data + 2 + blockLength);
        zv::HeaderScramblerEncode(block.data(), static_cast<std::uint32_t>(block.size()));
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(blockLength >> (8 * i)));
        file.insert(file.end(), block.begin(), block.end());
        file.insert(file.end(), data + 2 + blockLength, data + size);
    } else {
        file.assign(data + 1, data + size);
    }

    zvpack::Package package;
    std::string problem;
    // An exact-size copy, so that reads past the end are caught.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(file.size() ? file.size() : 1));
    if (!file.empty()) std::memcpy(bytes, file.data(), file.size());
    if (zvpack::ReadPackage(bytes, file.size(), package, problem) == zvpack::PackageKind::kPackage) {
        zv::Crc32Table table;
        zv::BuildCrc32Table(table);
        const std::uint8_t key[3] = {1, 2, 3};
        for (const zvpack::PackagePiece& piece : package.pieces) {
            if (zvpack::PieceMissingBytes(piece, file.size()) || piece.size == 0) continue;
            if (piece.offset + piece.size > file.size()) std::abort();
            zv::Crc32Update(table, bytes + piece.offset, piece.size, 0xFFFFFFFFu);
            std::vector<std::uint8_t> copy(bytes + piece.offset, bytes + piece.offset + piece.size);
            zv::PieceCipherDecode(copy.data(), piece.size, key, sizeof key);
        }
        for (const zvpack::PackageRecord& record : package.records) {
            zvpack::TagName(record.tag);
            std::vector<std::uint8_t> expanded;
            if (zvpack::IsSzdd(record.payload)) zvpack::SzddExpand(record.payload, expanded);
        }
    }
    std::free(bytes);
    return 0;
}
