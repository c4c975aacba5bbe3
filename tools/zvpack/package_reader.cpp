/*
 * Reads a package from the file's bytes in memory by the stub's own rules, handing the shared
 * image, integrity and header code a bounds-checked ReadAt over a Bytes view. ReadPackage goes
 * step by step: the MZ test, the image end, the length word, unscrambling, the signature, the
 * certificate table, the header and image integrity records, then the parse that yields pieces and
 * password. It ends by walking the records again into Package.records. Hex32, TagName and
 * PieceMissingBytes are the helpers the commands use to report what was read.
 */
#include "package_reader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crc32.h"
#include "header_layout.h"
#include "header_parser.h"
#include "header_scrambler.h"
#include "pe_image.h"
#include "pe_resources.h"

namespace zvpack {
namespace {

// The context that ReadAt receives as void*: the whole file, so reads are limited to its size.
struct Bytes {
    const std::uint8_t* data;
    std::uint64_t size;
};

// Offset is tested against size first so that `b.size - offset` cannot underflow; with size 100,
// offset 98 and size 4, 2 < 4 refuses the read.
bool ReadAt(void* context, std::uint32_t offset, void* buffer, std::uint32_t size) {
    const auto& b = *static_cast<Bytes*>(context);
    if (offset > b.size || b.size - offset < size) return false;
    std::memcpy(buffer, b.data + offset, size);
    return true;
}

// Little-endian read; the top byte is widened before the shift by 24 so it does not land in int's
// sign bit.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Blobs are accepted without being unpacked or run; no folder variable is set.
const zv::HeaderEnvironment kHostEnvironment = {
    [](std::uint32_t n) { return std::malloc(n ? n : 1); },
    [](void* p) { std::free(p); },
    [](const std::uint8_t*, std::uint32_t) -> std::int32_t { return zv::RUN_OK; },
    [](const std::uint8_t*, std::uint32_t) -> std::int32_t { return zv::RUN_OK; },
    [](const std::uint8_t*, std::uint32_t) -> std::int32_t { return zv::RUN_OK; },
    [](std::uint8_t) -> std::int32_t { return zv::RUN_OK; },
    [](int) -> const char* { return nullptr; },
};

} // namespace

std::uint32_t ImageEndOf(const std::uint8_t* data, std::uint64_t size) {
    Bytes bytes{data, size};
    return zv::ComputeImageEnd(ReadAt, &bytes);
}

// The CRC table is built anew on each call; an image whose end or bytes cannot be read gives 0.
std::uint32_t StubImageCrc(const std::uint8_t* data, std::uint64_t size) {
    Bytes bytes{data, size};
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    std::uint32_t crc = 0;
    return zv::ImageCrc(ReadAt, &bytes, ImageEndOf(data, size), table, crc) ? crc : 0;
}

PackageKind ReadPackage(const std::uint8_t* data, std::uint64_t size, Package& p, std::string& problem) {
    // Reset first, so a failure leaves no fields from an earlier package in `p`.
    p = Package{};
    // 64 bytes is the DOS header the image end is found through.
    if (size < 64 || data[0] != 'M' || data[1] != 'Z') {
        problem = "not an executable";
        return PackageKind::kNotPackage;
    }
    p.imageEnd = ImageEndOf(data, size);
    if (p.imageEnd == 0 || p.imageEnd > size) {
        problem = "its section table does not describe an image inside the file";
        return PackageKind::kNotPackage;
    }
    if (p.imageEnd == size) {
        problem = "nothing follows the executable image";
        return PackageKind::kNotPackage;
    }
    // The length word is 4 bytes; with this test the subtraction below cannot underflow. For a
    // 1000-byte file with the image ending at 900, the block may be at most 96 bytes.
    if (size - p.imageEnd < 4) {
        problem = "no header length behind the executable image";
        return PackageKind::kNotPackage;
    }
    p.headerLength = U32(data + p.imageEnd);
    if (p.headerLength > size - p.imageEnd - 4) {
        problem = "the header length behind the executable image runs past the end of the file";
        return PackageKind::kNotPackage;
    }
    // Copied so it can be decoded in place without touching the caller's bytes.
    p.block.assign(data + p.imageEnd + 4, data + p.imageEnd + 4 + p.headerLength);
    const auto length = static_cast<std::uint32_t>(p.block.size());
    zv::HeaderScramblerDecode(p.block.data(), length);
    // Only after decoding can the signature be seen; at least 4 bytes are needed so the piece
    // count byte at [3] exists.
    if (length < 4 || std::memcmp(p.block.data(), zv::kHeaderSignature, 3) != 0) {
        problem = "no package header behind the executable image";
        return PackageKind::kNotPackage;
    }
    // Summed in 64 bits because an image end near 4 GiB plus the length could pass 32 bits.
    p.piecesOffset = static_cast<std::uint64_t>(p.imageEnd) + 4 + p.headerLength;
    // The certificate table is sought in the image's bytes only, with the whole file's size given
    // for its bounds.
    CertificateTableOf({data, data + std::min<std::uint64_t>(size, p.imageEnd)}, size, p.certificateOffset,
                       p.certificateSize);

    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    std::uint32_t listed = 0, computed = 0;
    switch (zv::CheckHeaderIntegrity(table, p.block.data(), length, &listed, &computed)) {
    case zv::HEADER_INTEGRITY_DAMAGED:
        problem = "the header block is damaged: ";
        // Equal values mean the CRC itself did not disagree, so the record is misplaced or
        // malformed rather than a mismatch.
        problem += listed == computed
                       ? "its integrity record is not where and what it should be"
                       : "its CRC-32 is " + Hex32(computed) + ", its integrity record lists " + Hex32(listed);
        return PackageKind::kDamaged;
    case zv::HEADER_INTEGRITY_INTACT:
        p.integrityRecord = true;
        break;
    case zv::HEADER_INTEGRITY_ABSENT:
        break;
    }
    Bytes bytes{data, size};
    // Cleared again so the image check's equal-or-not test below is not fooled by the header
    // check's values.
    listed = computed = 0;
    switch (zv::CheckImageIntegrity(table, p.block.data(), length, ReadAt, &bytes, p.imageEnd, &listed,
                                    &computed)) {
    case zv::HEADER_INTEGRITY_DAMAGED:
        problem = listed == computed ? "the header block's record of the stub's image is not of its form"
                                     : "the stub's image is damaged: its CRC-32 is " + Hex32(computed) +
                                           ", the header lists " + Hex32(listed);
        return PackageKind::kDamaged;
    case zv::HEADER_INTEGRITY_INTACT:
        p.imageRecord = true;
        break;
    case zv::HEADER_INTEGRITY_ABSENT:
        break;
    }

    zv::PackageHeader header{};
    // The host environment accepts every blob without running it, so parsing here only reads.
    const std::int32_t status = zv::ParseHeader(p.block.data(), length, header, kHostEnvironment);
    if (status == zv::RUN_OK) {
        p.crcTable = header.PieceCrcs != nullptr;
        p.passwordProtected = header.PasswordDigestText != nullptr;
        p.passwordDigest = header.PasswordDigest;
        // Pieces lie end to end from piecesOffset in the listed order; the 64-bit sum cannot wrap
        // over many 32-bit sizes, and no end is checked against the file here.
        std::uint64_t at = p.piecesOffset;
        for (unsigned k = 0; k < header.PieceCount; ++k) {
            p.pieces.push_back({at, header.PieceSizes[k], p.crcTable ? header.PieceCrcs[k] : 0});
            at += header.PieceSizes[k];
        }
        p.piecesEnd = at;
    }
    // Released on every status, before the failure return below.
    zv::ReleaseHeader(header, kHostEnvironment.Release);
    if (status != zv::RUN_OK) {
        problem = status == zv::RUN_BAD_HEADER ? "the header block is damaged: a record runs past its end"
                                               : "out of memory reading the header block";
        return PackageKind::kDamaged;
    }

    // The records, walked by the parser's rules (which accepted them above).
    std::uint32_t pos = 4 + 4 * static_cast<std::uint32_t>(p.block[3]) + 1;
    // `pos` now stands past the signature, count byte, 4-byte sizes and the marker byte; the CRC
    // table adds 4 bytes per piece. Two pieces with a table: 4 + 8 + 1 + 8 = 21.
    if (p.crcTable) pos += 4 * static_cast<std::uint32_t>(p.block[3]);
    // No bounds tests here: ParseHeader accepted this same layout. Value-byte tags carry one byte
    // and no length; others a two-byte little-endian length.
    while (pos < length) {
        PackageRecord r{p.block[pos++], {}};
        std::uint32_t n = 1;
        if (!zv::TagHasValueByte(r.tag)) {
            n = p.block[pos] | p.block[pos + 1] << 8;
            pos += 2;
        }
        r.payload.assign(p.block.begin() + pos, p.block.begin() + pos + n);
        pos += n;
        p.records.push_back(std::move(r));
    }
    return PackageKind::kPackage;
}

// Counts only the part past the end: offset 900, size 200 in a 1000-byte file gives 1100 − 1000 =
// 100; a piece at 1200 of size 50 gives all 50.
std::uint64_t PieceMissingBytes(const PackagePiece& piece, std::uint64_t fileSize) {
    const std::uint64_t end = piece.offset + piece.size;
    return end <= fileSize ? 0 : end - std::max(piece.offset, fileSize);
}

std::string Hex32(std::uint32_t v) {
    char text[16];
    // 16 bytes hold "0x", eight digits and the terminator.
    std::snprintf(text, sizeof text, "0x%08" PRIX32, v);
    return text;
}

std::string TagName(std::uint8_t tag) {
    switch (tag) {
    case zv::TAG_PROMPT_TEXT:
        return "PromptText";
    case zv::TAG_LICENCE_TEXT:
        return "LicenceText";
    // Several tags share one field name; unknown tags fall to "record N".
    case zv::TAG_WELCOME_TRIGGER_3:
    case zv::TAG_WELCOME_TRIGGER_5:
    case zv::TAG_WELCOME_TRIGGER_6:
    case zv::TAG_WELCOME_TRIGGER_10:
    case zv::TAG_WELCOME_TRIGGER_11:
    case zv::TAG_WELCOME_TRIGGER_17:
        return "WelcomeTrigger";
    case zv::TAG_TITLE:
        return "Title";
    case zv::TAG_COMMAND:
        return "Command";
    case zv::TAG_COMMAND_ARGUMENTS:
        return "CommandArguments";
    case zv::TAG_DESTINATION:
        return "Destination";
    case zv::TAG_PASSWORD_DIGEST:
        return "PasswordDigest";
    case zv::TAG_KEEP_FOLDERS:
        return "KeepFolders";
    case zv::TAG_EXTENSION_LIBRARY:
        return "ExtensionLibrary";
    case zv::TAG_LANGUAGE_FILE:
        return "LanguageFile";
    case zv::TAG_WELCOME_TEXT:
        return "WelcomeText";
    case zv::TAG_SHOW_CODE:
        return "ShowCode";
    case zv::TAG_OPTION_FLAGS:
        return "OptionFlags";
    case zv::TAG_ENTRY_POINT_MASK:
        return "EntryPointMask";
    case zv::TAG_ASK_DESTINATION:
        return "AskDestination";
    case zv::TAG_USE_TEMP_FOLDER:
        return "UseTempFolder";
    case zv::TAG_HEADER_CRC:
        return "HeaderCrc";
    case zv::TAG_IMAGE_CRC:
        return "ImageCrc";
    default:
        return "record " + std::to_string(tag);
    }
}

} // namespace zvpack
