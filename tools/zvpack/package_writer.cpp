#include "package_writer.h"

#include <zlib.h>

#include "header_layout.h"
#include "header_scrambler.h"

namespace zvpack {
namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::size_t kMaxRecordPayload = 0xFFFF;

} // namespace

bool AddPayloadRecord(HeaderSpec& spec, std::uint8_t tag, const std::vector<std::uint8_t>& payload) {
    if (zv::TagHasValueByte(tag) || payload.size() > kMaxRecordPayload) return false;
    spec.records.push_back({tag, payload});
    return true;
}

bool AddTextRecord(HeaderSpec& spec, std::uint8_t tag, const std::string& text) {
    return AddPayloadRecord(spec, tag, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void AddByteRecord(HeaderSpec& spec, std::uint8_t tag, std::uint8_t value) {
    spec.records.push_back({tag, {value}});
}

std::uint32_t PieceCrc32(const std::uint8_t* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t left = size; left;) {
        const uInt n = left > 0x40000000 ? 0x40000000 : static_cast<uInt>(left);
        crc = crc32(crc, data, n);
        data += n;
        left -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

std::vector<std::uint8_t> BuildHeaderBlock(const HeaderSpec& spec,
                                           const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> block(spec.signature.begin(), spec.signature.end());
    block.push_back(static_cast<std::uint8_t>(pieces.size()));
    for (const auto& piece : pieces)
        PutU32(block, static_cast<std::uint32_t>(piece.size()));
    block.push_back(spec.crcTable ? zv::kCrcTableMarker : 0);
    if (spec.crcTable)
        for (const auto& piece : pieces)
            PutU32(block, PieceCrc32(piece));
    for (const HeaderRecord& r : spec.records) {
        block.push_back(r.tag);
        if (!zv::TagHasValueByte(r.tag)) {
            block.push_back(static_cast<std::uint8_t>(r.payload.size()));
            block.push_back(static_cast<std::uint8_t>(r.payload.size() >> 8));
        }
        block.insert(block.end(), r.payload.begin(), r.payload.end());
    }
    block.insert(block.end(), spec.rawTail.begin(), spec.rawTail.end());
    if (spec.integrityRecord) {
        const std::uint32_t crc = PieceCrc32(block); // the same CRC-32, over the block so far
        block.push_back(zv::TAG_HEADER_CRC);
        block.push_back(static_cast<std::uint8_t>(zv::kHeaderCrcPayloadSize));
        block.push_back(0);
        PutU32(block, crc);
    }
    return block;
}

std::vector<std::uint8_t> BuildPackage(const std::vector<std::uint8_t>& stub, const HeaderSpec& spec,
                                       const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> block = BuildHeaderBlock(spec, pieces);
    zv::HeaderScramblerEncode(block.data(), static_cast<std::uint32_t>(block.size()));
    std::vector<std::uint8_t> out = stub;
    PutU32(out, static_cast<std::uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    for (const auto& piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

} // namespace zvpack
