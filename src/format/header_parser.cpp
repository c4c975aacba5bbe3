/*
 * Decodes an unscrambled header block. ParseHeader checks the signature, builds a temporary CRC
 * table for CheckHeaderIntegrity, then reads the piece count, the size table and the optional CRC
 * table. It then walks the records: tags with the high bit go to ApplyByteRecord, the others to
 * ApplyPayloadRecord, which stores texts in HeaderEnvironment allocations or hands blobs to the
 * environment's handlers. FindRecord walks the same framing without applying anything, for the
 * integrity checks. Everything ParseHeader allocates hangs off the PackageHeader, also after an
 * early failure, and ReleaseHeader frees it.
 */
#include "header_parser.h"

#include <cstring>

#include "header_layout.h"

namespace zv {
namespace {

inline std::uint32_t ReadU32(const std::uint8_t* p) {
    // The top byte is widened to unsigned first: shifting a byte of 0x80 or above left by 24 as an
    // int would overflow.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A text field: the payload's bytes and one zero byte, replacing an earlier value of the field.
bool StoreText(char*& field, const std::uint8_t* payload, std::uint32_t size, const HeaderEnvironment& env) {
    // Releasing first lets a repeated record replace the earlier value; when the allocation fails,
    // the field is left null rather than dangling.
    env.Release(field);
    field = static_cast<char*>(env.Allocate(size + 1));
    if (!field) return false;
    if (size) std::memcpy(field, payload, size);
    field[size] = 0;
    return true;
}

bool IsWelcomeTrigger(std::uint8_t tag) {
    switch (tag) {
    case TAG_WELCOME_TRIGGER_3:
    case TAG_WELCOME_TRIGGER_5:
    case TAG_WELCOME_TRIGGER_6:
    case TAG_WELCOME_TRIGGER_10:
    case TAG_WELCOME_TRIGGER_11:
    case TAG_WELCOME_TRIGGER_17:
        return true;
    default:
        return false;
    }
}

// Applies one text-carrying record (tag below 128). Returns false when an allocation failed or the
// destination does not fit its buffer; `status` receives the failure status then.
bool ApplyPayloadRecord(std::uint8_t tag, const std::uint8_t* payload, std::uint32_t size, PackageHeader& h,
                        const HeaderEnvironment& env, std::int32_t& parseStatus, std::int32_t& failure) {
    // This preset makes every plain false return report RUN_NO_MEMORY; only the destination case
    // changes it.
    failure = RUN_NO_MEMORY;
    switch (tag) {
    case TAG_PROMPT_TEXT:
        return StoreText(h.PromptText, payload, size, env);
    case TAG_LICENCE_TEXT:
        return StoreText(h.LicenceText, payload, size, env);
    case TAG_TITLE:
        return StoreText(h.Title, payload, size, env);
    case TAG_COMMAND:
        return StoreText(h.Command, payload, size, env);
    case TAG_COMMAND_ARGUMENTS:
        return StoreText(h.CommandArguments, payload, size, env);
    case TAG_KEEP_FOLDERS:
        return StoreText(h.KeepFoldersText, payload, size, env);
    case TAG_PASSWORD_DIGEST:
        if (!StoreText(h.PasswordDigestText, payload, size, env)) return false;
        // For example, the text "1A2B" gives 0x1A2B.
        h.PasswordDigest = ParseDigestText(h.PasswordDigestText);
        return true;
    // The payload is copied into a zero-terminated temporary because ExpandFolderVariables reads a
    // terminated text; the expansion itself goes into a fresh path buffer.
    case TAG_DESTINATION: {
        char* text = nullptr;
        if (!StoreText(text, payload, size, env)) return false;
        env.Release(h.Destination);
        h.Destination = static_cast<char*>(env.Allocate(kPathBufferSize));
        bool fits = h.Destination && ExpandFolderVariables(text, h.Destination, env.FolderVariable);
        env.Release(text);
        // A null Destination means the allocation failed and the status stays RUN_NO_MEMORY; an
        // allocated buffer whose expansion did not fit gives RUN_BAD_HEADER, and the truncated
        // text stays in it.
        if (h.Destination && !fits) failure = RUN_BAD_HEADER;
        return fits;
    }
    case TAG_EXTENSION_LIBRARY:
        // The handlers overwrite parseStatus, so the last of records 14, 16 and 152 decides what
        // ParseHeader returns.
        parseStatus = env.OnExtensionLibrary(payload, size);
        return true;
    case TAG_LANGUAGE_FILE:
        env.OnLanguageFile(payload, size);
        return true;
    case TAG_WELCOME_TEXT:
        parseStatus = env.OnWelcomeText(payload, size);
        return true;
    default:
        // Trigger tags are at most 17, so the shift fits in 32 bits; record 5, for example, sets
        // 0x20.
        if (IsWelcomeTrigger(tag)) h.WelcomeTriggers |= 1u << tag;
        return true; // 18, 19 and unknown tags: passed over
    }
}

void ApplyByteRecord(std::uint8_t tag, std::uint8_t value, PackageHeader& h, const HeaderEnvironment& env,
                     std::int32_t& parseStatus) {
    switch (tag) {
    case TAG_SHOW_CODE:
        h.ShowCode = value;
        break;
    case TAG_OPTION_FLAGS:
        h.OptionFlags = value;
        break;
    case TAG_UNUSED_BYTE_150:
        h.UnusedByte150 = value;
        break;
    case TAG_UNUSED_BYTE_151:
        h.UnusedByte151 = value;
        break;
    case TAG_ENTRY_POINT_MASK:
        h.EntryPointMask = value;
        // The mask is kept and also passed to the handler, whose status replaces parseStatus.
        parseStatus = env.OnEntryPointMask(value);
        break;
    case TAG_ASK_DESTINATION: // both take effect only after a destination record
        // Order in the block matters: a 153 or 154 placed before record 9 is dropped for good.
        if (h.Destination) h.AskDestination = value;
        break;
    case TAG_USE_TEMP_FOLDER:
        if (h.Destination) h.UseTempFolder = value;
        break;
    default:
        break;
    }
}

// Walks the records behind the piece tables by their framing alone, using none of them. Returns the
// offset of the first record with `tag` (also one whose length runs past the end of the block), or 0.
std::uint32_t FindRecord(const std::uint8_t* block, std::uint32_t length, std::uint8_t wanted) {
    // Five bytes hold the signature, N and the marker: the smallest block that has anything to
    // walk.
    if (length < 5) return 0;
    const std::uint32_t count = block[3];
    // pos is now at the marker byte: 3 signature bytes, 1 count byte and 4 per size; with N = 2
    // that is offset 12.
    std::uint32_t pos = 4 + 4 * count;
    if (pos >= length) return 0;
    // Skipping the CRC table may carry pos past the end; the loop then does not run and 0 comes
    // back.
    if (block[pos++] == kCrcTableMarker) pos += 4 * count;
    while (pos < length) {
        const std::uint8_t tag = block[pos++];
        // The offset of the tag byte is at least 5, so 0 can stand for not found.
        if (tag == wanted) return pos - 1;
        if (TagHasValueByte(tag)) {
            ++pos;
            continue;
        }
        // The tag is matched before its length is read, which is how a record that is cut short is
        // still found.
        if (length - pos < 2) return 0;
        const std::uint32_t size = block[pos] | (block[pos + 1] << 8);
        pos += 2;
        if (length - pos < size) return 0;
        pos += size;
    }
    return 0;
}

std::uint32_t* ReadU32Table(const std::uint8_t* p, std::uint32_t count, const HeaderEnvironment& env) {
    auto* table = static_cast<std::uint32_t*>(env.Allocate(count * 4));
    if (table)
        for (std::uint32_t i = 0; i < count; ++i)
            table[i] = ReadU32(p + 4 * i);
    return table;
}

} // namespace

HeaderIntegrity CheckHeaderIntegrity(const Crc32Table& table, const std::uint8_t* block, std::uint32_t length,
                                     std::uint32_t* stored, std::uint32_t* computed) {
    bool endsInRecord = false, crcMatches = false;
    // The smallest block with the record: signature, N = 0, marker, record.
    if (length >= 5 + kHeaderCrcRecordSize) {
        const std::uint32_t at = length - kHeaderCrcRecordSize;
        const std::uint8_t* record = block + at;
        // The last seven bytes count as a candidate only when their length field reads 4, 0.
        if (record[1] == kHeaderCrcPayloadSize && record[2] == 0) {
            const std::uint32_t listed = ReadU32(record + 3);
            const std::uint32_t crc = ~Crc32Update(table, block, at, 0xFFFFFFFFu);
            if (stored) *stored = listed;
            if (computed) *computed = crc;
            crcMatches = crc == listed;
            endsInRecord = record[0] == TAG_HEADER_CRC;
        }
    }
    // ABSENT only when the tail has neither tag 127 nor a matching CRC and no walk meets tag 127.
    // A matching CRC under another tag, tag 127 with a wrong CRC, or tag 127 found earlier in the
    // walk but not last all give DAMAGED.
    if (!endsInRecord && !crcMatches && !FindRecord(block, length, TAG_HEADER_CRC))
        return HEADER_INTEGRITY_ABSENT;
    return endsInRecord && crcMatches ? HEADER_INTEGRITY_INTACT : HEADER_INTEGRITY_DAMAGED;
}

HeaderIntegrity CheckImageIntegrity(const Crc32Table& table, const std::uint8_t* block, std::uint32_t length,
                                    ReadAtFunction readAt, void* context, std::uint32_t imageEnd,
                                    std::uint32_t* stored, std::uint32_t* computed) {
    const std::uint32_t at = FindRecord(block, length, TAG_IMAGE_CRC);
    if (!at) return HEADER_INTEGRITY_ABSENT;
    const std::uint8_t* record = block + at;
    std::uint32_t crc = 0;
    // The remaining-length test comes first because FindRecord can return a record that is cut
    // short, and record[1..6] would then lie past the block.
    if (length - at < kHeaderCrcRecordSize || record[1] != kHeaderCrcPayloadSize || record[2] != 0 ||
        !ImageCrc(readAt, context, imageEnd, table, crc))
        return HEADER_INTEGRITY_DAMAGED;
    const std::uint32_t listed = ReadU32(record + 3);
    if (stored) *stored = listed;
    if (computed) *computed = crc;
    return crc == listed ? HEADER_INTEGRITY_INTACT : HEADER_INTEGRITY_DAMAGED;
}

std::int32_t ParseHeader(const std::uint8_t* block, std::uint32_t length, PackageHeader& h,
                         const HeaderEnvironment& env) {
    // Four bytes cover the signature and the count byte read below.
    if (length < 4 || std::memcmp(block, kHeaderSignature, 3) != 0) return RUN_BAD_HEADER;
    // The integrity record is checked before any record is used.
    auto* table = static_cast<Crc32Table*>(env.Allocate(sizeof(Crc32Table)));
    if (!table) return RUN_NO_MEMORY;
    BuildCrc32Table(*table);
    const HeaderIntegrity integrity = CheckHeaderIntegrity(*table, block, length, nullptr, nullptr);
    env.Release(table);
    // ABSENT goes on just like INTACT, so blocks without the record still parse.
    if (integrity == HEADER_INTEGRITY_DAMAGED) return RUN_BAD_HEADER;

    const std::uint32_t count = block[3];
    std::uint32_t pos = 4;
    // Sizes and the marker byte must lie inside the block.
    if (length - pos < 4 * count + 1) return RUN_BAD_HEADER;
    h.PieceCount = static_cast<std::uint8_t>(count);
    if (count) {
        h.PieceSizes = ReadU32Table(block + pos, count, env);
        if (!h.PieceSizes) return RUN_NO_MEMORY;
        // The sizes are added to what TotalPieceSize already holds, which is why the header must
        // start zeroed.
        for (std::uint32_t i = 0; i < count; ++i)
            h.TotalPieceSize += h.PieceSizes[i];
    }
    pos += 4 * count;

    if (block[pos++] == kCrcTableMarker) {
        // Only marker 18 brings a CRC table; any other marker byte means the records start right
        // behind it.
        if (length - pos < 4 * count) return RUN_BAD_HEADER;
        if (count) {
            h.PieceCrcs = ReadU32Table(block + pos, count, env);
            if (!h.PieceCrcs) return RUN_NO_MEMORY;
        } else {
            // An empty CRC table still says that CRCs are present; keep a non-null marker of it.
            h.PieceCrcs = static_cast<std::uint32_t*>(env.Allocate(4));
            if (!h.PieceCrcs) return RUN_NO_MEMORY;
        }
        pos += 4 * count;
    }

    std::int32_t parseStatus = RUN_OK;
    while (pos < length) {
        const std::uint8_t tag = block[pos++];
        if (TagHasValueByte(tag)) {
            if (pos >= length) return RUN_BAD_HEADER;
            ApplyByteRecord(tag, block[pos++], h, env, parseStatus);
            continue;
        }
        if (length - pos < 2) return RUN_BAD_HEADER;
        const std::uint32_t size = block[pos] | (block[pos + 1] << 8);
        pos += 2;
        if (length - pos < size) return RUN_BAD_HEADER;
        std::int32_t failure;
        // An early return leaves whatever was already allocated in h; ReleaseHeader frees it.
        if (!ApplyPayloadRecord(tag, block + pos, size, h, env, parseStatus, failure)) return failure;
        pos += size;
    }
    // RUN_OK when none of records 14, 16 or 152 appeared.
    return parseStatus;
}

void ReleaseHeader(PackageHeader& h, void (*release)(void*)) {
    char** texts[] = {
        &h.PromptText,  &h.LicenceText,        &h.Title,           &h.Command,    &h.CommandArguments,
        &h.Destination, &h.PasswordDigestText, &h.KeepFoldersText, &h.WelcomeText};
    for (char** t : texts) {
        // Fields never filled are null in a zeroed header, so `release` must accept null.
        release(*t);
        *t = nullptr;
    }
    release(h.PieceSizes);
    h.PieceSizes = nullptr;
    // This also frees the 4-byte allocation that stands for an empty CRC table.
    release(h.PieceCrcs);
    h.PieceCrcs = nullptr;
}

std::uint32_t ParseDigestText(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    // A minus sign negates modulo 2^32: "-1" gives 0xFFFFFFFF.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // The prefix is skipped only when a digit follows: "0x" alone reads the '0', stops at 'x' and
    // gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0) p += 2;
    std::uint64_t value = 0;
    for (int d; (d = digit(*p)) >= 0; ++p) {
        value = value * 16 + static_cast<unsigned>(d);
        // The 64-bit value is tested after each digit, so "123456789" stops at its ninth digit
        // with 0xFFFFFFFF, whatever the sign.
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    std::uint32_t v = static_cast<std::uint32_t>(value);
    return negative ? 0u - v : v;
}

bool ExpandFolderVariables(const char* text, char* out, const char* (*folderVariable)(int number)) {
    // 259 characters and the zero at out[259].
    constexpr std::uint32_t limit = kPathBufferSize - 1;
    std::uint32_t n = 0;
    bool fits = true;
    auto append = [&](char c) {
        // Once full, characters are dropped but scanning continues, so n never exceeds 259 and out
        // is always terminated.
        if (n < limit)
            out[n++] = c;
        else
            fits = false;
    };
    for (const char* p = text; *p;) {
        if (*p != '%') {
            append(*p++);
            continue;
        }
        ++p; // the '%' itself is never copied
        // A '%' before a non-digit is dropped alone; digits 0, 7, 8 and 9 insert nothing, so
        // "%7%x" gives "x".
        if (*p >= '0' && *p <= '9') {
            const int number = *p++ - '0';
            const char* value = (number >= 1 && number <= 6) ? folderVariable(number) : nullptr;
            if (value)
                for (; *value; ++value)
                    append(*value);
            if (*p == '%') ++p; // %1% and %1 mean the same
        }
    }
    out[n] = 0;
    // A folder variable ending in a backslash followed by the text's own backslash leaves a doubled
    // separator: wherever two backslashes meet, drop the first and step on.
    for (std::uint32_t i = 0; out[i]; ++i) {
        if (out[i] != '\\' || out[i + 1] != '\\') continue;
        for (std::uint32_t j = i; j < n; ++j)
            out[j] = out[j + 1];
        --n;
    }
    return fits;
}

} // namespace zv
