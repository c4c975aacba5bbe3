/*
 * Builds packages two ways: BuildPackage in memory from whole pieces, and PackageFileWriter
 * streaming pieces to disk. Both assemble the header block through BuildHeaderBlockOfSummaries,
 * scramble it and put its length word in front. The streaming writer reserves header room sized
 * for the expected piece count, then for each piece calls StartPiece, Begin, Data, Head and
 * EndPiece, or DropPiece to discard it. Finish rebuilds the header for the pieces actually
 * written, shifts the pieces when its size differs from the room, writes it and commits.
 */
#include "package_writer.h"

#include <zlib.h>

#include <algorithm>

#include "header_layout.h"
#include "header_scrambler.h"
#include "package_reader.h"
#include "password_digest.h"

namespace zvpack {
namespace {

// Little-endian, low byte first, as the reader's U32 expects.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A record's length field is two bytes.
constexpr std::size_t kMaxRecordPayload = 0xFFFF;

// A record of one CRC-32: tag, length 4, the value.
void PutCrcRecord(std::vector<std::uint8_t>& block, std::uint8_t tag, std::uint32_t crc) {
    block.push_back(tag);
    // The length's high byte is written as 0, so the CRC payload size must fit in one byte.
    block.push_back(static_cast<std::uint8_t>(zv::kHeaderCrcPayloadSize));
    block.push_back(0);
    PutU32(block, crc);
}

} // namespace

bool AddPayloadRecord(HeaderSpec& spec, std::uint8_t tag, const std::vector<std::uint8_t>& payload) {
    // Value-byte tags carry no length field, so they go through AddByteRecord instead.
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
    // zlib's crc32 takes a uInt length, so the bytes are fed in 1 GiB chunks; no bytes leaves the
    // empty CRC.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t left = size; left;) {
        const uInt n = left > 0x40000000 ? 0x40000000 : static_cast<uInt>(left);
        crc = crc32(crc, data, n);
        data += n;
        left -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

namespace {

std::vector<PieceSummary> SummariesOf(const HeaderSpec& spec,
                                      const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<PieceSummary> summaries;
    summaries.reserve(pieces.size());
    for (const auto& piece : pieces)
        summaries.push_back({piece.size(), spec.crcTable ? PieceCrc32(piece) : 0});
    return summaries;
}

} // namespace

std::vector<std::uint8_t> BuildHeaderBlock(const HeaderSpec& spec,
                                           const std::vector<std::vector<std::uint8_t>>& pieces) {
    return BuildHeaderBlockOfSummaries(spec, SummariesOf(spec, pieces));
}

std::vector<std::uint8_t> BuildHeaderBlockOfSummaries(const HeaderSpec& spec,
                                                      const std::vector<PieceSummary>& pieces) {
    std::vector<std::uint8_t> block(spec.signature.begin(), spec.signature.end());
    // The count takes one byte and each size four, cut to 32 bits.
    block.push_back(static_cast<std::uint8_t>(pieces.size()));
    for (const PieceSummary& piece : pieces)
        PutU32(block, static_cast<std::uint32_t>(piece.size));
    // The marker byte is written even without a table (as 0), matching the reader's fixed +1.
    block.push_back(spec.crcTable ? zv::kCrcTableMarker : 0);
    if (spec.crcTable)
        for (const PieceSummary& piece : pieces)
            PutU32(block, piece.crc);
    for (const HeaderRecord& r : spec.records) {
        block.push_back(r.tag);
        if (!zv::TagHasValueByte(r.tag)) {
            block.push_back(static_cast<std::uint8_t>(r.payload.size()));
            block.push_back(static_cast<std::uint8_t>(r.payload.size() >> 8));
        }
        block.insert(block.end(), r.payload.begin(), r.payload.end());
    }
    // The raw tail goes in before the CRC records, so the integrity record still ends the block
    // and covers the tail.
    block.insert(block.end(), spec.rawTail.begin(), spec.rawTail.end());
    // The image record precedes the integrity record so that the header CRC covers it too.
    if (spec.imageCrc) PutCrcRecord(block, zv::TAG_IMAGE_CRC, *spec.imageCrc);
    // The same CRC-32 as the pieces', over the block so far.
    if (spec.integrityRecord) PutCrcRecord(block, zv::TAG_HEADER_CRC, PieceCrc32(block));
    return block;
}

namespace {

// The length word and the scrambled header block.
std::vector<std::uint8_t> ScrambledHeader(const HeaderSpec& spec, const std::vector<PieceSummary>& pieces) {
    std::vector<std::uint8_t> block = BuildHeaderBlockOfSummaries(spec, pieces);
    zv::HeaderScramblerEncode(block.data(), static_cast<std::uint32_t>(block.size()));
    std::vector<std::uint8_t> out;
    // Scrambling is in place and keeps the length, so the word gives the stored block's size.
    PutU32(out, static_cast<std::uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// The header description with the stub image's CRC-32 filled in when it asks for the image record.
HeaderSpec WithImageCrc(HeaderSpec spec, const std::vector<std::uint8_t>& stub) {
    if (spec.imageRecord) spec.imageCrc = StubImageCrc(stub.data(), stub.size());
    return spec;
}

} // namespace

bool PackageFileWriter::Open(const std::string& path, const std::vector<std::uint8_t>& stub,
                             std::size_t expectedPieces) {
    // The image CRC is set before the room is measured, since the image record adds bytes to the
    // header.
    spec_ = WithImageCrc(spec_, stub);
    if (!out_.Open(path) || !out_.Write(stub.data(), stub.size())) return false;
    headerAt_ = stub.size();
    // Zeroed summaries size the header correctly because every size and CRC is written in fixed
    // width; only the count and flags change its length.
    piecesAt_ = headerAt_ + ScrambledHeader(spec_, std::vector<PieceSummary>(expectedPieces)).size();
    return out_.Truncate(piecesAt_);
}

std::uint64_t PackageFileWriter::HeaderSize() const {
    return ScrambledHeader(spec_, pieces_).size();
}

bool PackageFileWriter::StartPiece() {
    pieceStart_ = out_.Size();
    headSize_ = 0;
    // The CRC of no bytes, so Data can fold each chunk in.
    dataCrc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    return true;
}

bool PackageFileWriter::DropPiece() {
    // Cuts the file back to the piece's start, discarding what was written, and starts it afresh.
    return out_.Truncate(pieceStart_) && StartPiece();
}

bool PackageFileWriter::Begin(std::size_t headSize) {
    headSize_ = headSize;
    // Extends the file by headSize bytes at the piece's start; Data appends behind that room and
    // Head fills it later.
    return out_.Truncate(pieceStart_ + headSize);
}

const std::uint8_t* PackageFileWriter::Prepared(const std::uint8_t* bytes, std::size_t size,
                                                std::uint64_t at) {
    // Without a key the caller's bytes are written as given. Otherwise they are enciphered in
    // scratch_, and the pointer stays valid only until the next call.
    if (key_.empty()) return bytes;
    scratch_.assign(bytes, bytes + size);
    zv::PieceCipherEncode(scratch_.data(), static_cast<std::uint32_t>(size), key_.data(),
                          static_cast<std::uint32_t>(key_.size()), static_cast<std::uint32_t>(at));
    return scratch_.data();
}

bool PackageFileWriter::Data(const std::uint8_t* bytes, std::size_t size) {
    // The piece's current size is where these bytes land in it, head room included, so each byte
    // is enciphered at its final place.
    const std::uint8_t* written = Prepared(bytes, size, PieceSize());
    // Taken of the bytes as written, enciphered or not, as they lie in the package.
    dataCrc_ = static_cast<std::uint32_t>(crc32(dataCrc_, written, static_cast<uInt>(size)));
    return out_.Write(written, size);
}

bool PackageFileWriter::Head(const std::vector<std::uint8_t>& head) {
    const std::uint8_t* written = Prepared(head.data(), head.size(), 0);
    // Joins the head's CRC with the data's, passing the data's length; a 36-byte head in a
    // 1036-byte piece passes 1000. EndPiece records this value, so Head must follow the piece's
    // Data calls.
    const auto headCrc = crc32(crc32(0L, Z_NULL, 0), written, static_cast<uInt>(head.size()));
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(headCrc, dataCrc_, static_cast<z_off_t>(PieceSize() - headSize_)));
    return out_.WriteAt(pieceStart_, written, head.size());
}

bool PackageFileWriter::EndPiece() {
    pieces_.push_back({PieceSize(), crc_});
    return true;
}

// Moving toward the end copies chunks from the back, moving toward the front copies from the
// front, so no source byte is overwritten before it is read.
bool PackageFileWriter::MovePieces(std::uint64_t from, std::uint64_t to) {
    // A chunk at a time, from the end that never overwrites bytes still to be moved.
    std::vector<std::uint8_t> chunk(1 << 20);
    const std::uint64_t length = out_.Size() - from;
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, chunk.size()));
        const std::uint64_t at = to > from ? length - done - n : done;
        if (!out_.ReadAt(from + at, chunk.data(), n) || !out_.WriteAt(to + at, chunk.data(), n)) return false;
        done += n;
    }
    // Only a move toward the front leaves stale bytes past the new end to cut off.
    return to > from || out_.Truncate(to + length);
}

bool PackageFileWriter::Finish() {
    const std::vector<std::uint8_t> header = ScrambledHeader(spec_, pieces_);
    const std::uint64_t at = headerAt_ + header.size();
    // The real header may be larger or smaller than the room reserved, when the piece count
    // differs from the one expected.
    if (at != piecesAt_ && !MovePieces(piecesAt_, at)) return false;
    // Commit runs only when the header write succeeded.
    return out_.WriteAt(headerAt_, header.data(), header.size()) && out_.Commit();
}

std::vector<std::uint8_t> BuildPackage(const std::vector<std::uint8_t>& stub, const HeaderSpec& spec,
                                       const std::vector<std::vector<std::uint8_t>>& pieces) {
    std::vector<std::uint8_t> out = stub;
    const HeaderSpec withImage = WithImageCrc(spec, stub);
    // Pieces go in as given, without any cipher; the summaries use `spec`, whose crcTable matches
    // withImage's.
    const std::vector<std::uint8_t> header = ScrambledHeader(withImage, SummariesOf(spec, pieces));
    out.insert(out.end(), header.begin(), header.end());
    for (const auto& piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

} // namespace zvpack
