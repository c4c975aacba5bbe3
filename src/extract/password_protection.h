// Checksums and password protection of the staged pieces: CRC-32 of a file, the password digest,
// the test of the typed password and the in-place deciphering of a staged piece.
#pragma once
#include <cstdint>

// CRC-32 of the whole file; 0 when it cannot be opened (an empty file also gives 0).
std::uint32_t Crc32OfFile(const char* path);

// The digest of a zero-terminated password text, as record 12 stores it.
std::uint32_t ComputePasswordDigest(const char* text);

// True when the digest of RunState's PasswordText equals the header's PasswordDigest.
bool TypedPasswordMatches();

// Undoes the piece cipher on the whole file in place; 1 on success, 0 when the file cannot be
// opened or mapped (an empty file cannot be mapped) or the key cannot be allocated: the file is then
// unchanged.
int DecipherPieceFile(const char* path, const char* passwordText);
