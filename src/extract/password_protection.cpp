/*
 * Computes CRC-32 checksums of a file and of the typed password, and deciphers a staged piece in
 * place. Each checksum call builds its own CRC table in a heap block and frees it before
 * returning. A failure in either is reported as 0. Deciphering maps the whole file writable and
 * decodes it with a key built from the password text.
 */
#include "password_protection.h"

#include <windows.h>

#include "crc32.h"
#include "file_routines.h"
#include "password_digest.h"
#include "run_state.h"

namespace {

constexpr DWORD kChecksumReadSize = 32768;

// The CRC-32 table lives only for one checksum run.
zv::Crc32Table* AcquireCrc32Table() {
    auto* table = static_cast<zv::Crc32Table*>(MemAlloc(sizeof(zv::Crc32Table)));
    if (table) zv::BuildCrc32Table(*table);
    return table;
}

} // namespace

// Runs the usual CRC-32 (start 0xFFFFFFFF, inverted at the end) over 32 KiB reads. A missing
// table, a file that cannot be opened or no read buffer all give 0.
std::uint32_t Crc32OfFile(const char* path) {
    zv::Crc32Table* table = AcquireCrc32Table();
    if (!table) return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        MemFree(table);
        return 0;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    auto* buffer = static_cast<std::uint8_t*>(MemAlloc(kChecksumReadSize));
    std::uint32_t crc = 0xFFFFFFFFu;
    if (buffer) {
        DWORD done = 0;
        // Stops at end of file (zero bytes read) or at a failed read; after a failed read the
        // result covers only the bytes read so far.
        while (ReadFile(file, buffer, kChecksumReadSize, &done, nullptr) && done)
            crc = zv::Crc32Update(*table, buffer, done, crc);
    }
    MemFree(buffer);
    CloseHandle(file);
    MemFree(table);
    // Without a buffer nothing was read: report the file as unreadable rather than as empty.
    return buffer ? ~crc : 0;
}

std::uint32_t ComputePasswordDigest(const char* text) {
    zv::Crc32Table* table = AcquireCrc32Table();
    if (!table) return 0;
    const std::uint32_t digest = zv::PasswordDigestOf(*table, reinterpret_cast<const std::uint8_t*>(text),
                                                      static_cast<std::uint32_t>(lstrlenA(text)));
    MemFree(table);
    return digest;
}

// Matches when the digest of PasswordText equals the one stored in the package header.
bool TypedPasswordMatches() {
    return ComputePasswordDigest(gRunState.PasswordText) == gPackageHeader.PasswordDigest;
}

int DecipherPieceFile(const char* path, const char* passwordText) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // Only the low 32 bits of the size are taken, and that many bytes are decoded.
    const DWORD size = GetFileSize(file, nullptr);
    // An empty file cannot be mapped and stays as it is.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!mapping) {
        CloseHandle(file);
        return 0;
    }
    auto* view = static_cast<std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!view) {
        CloseHandle(mapping);
        CloseHandle(file);
        return 0;
    }
    const auto keyLength = static_cast<std::uint32_t>(lstrlenA(passwordText));
    auto* key = static_cast<std::uint8_t*>(MemAlloc(keyLength));
    // Stays 0 when the key cannot be allocated, leaving the file undeciphered.
    int result = 0;
    if (key) {
        zv::BuildPieceKey(reinterpret_cast<const std::uint8_t*>(passwordText), keyLength, key);
        zv::PieceCipherDecode(view, size, key, keyLength);
        MemFree(key);
        result = 1;
    }
    // The decoded bytes were written through the view into the file itself, so unmapping and
    // closing needs no separate write.
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
    return result;
}
