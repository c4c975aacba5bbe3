// PackageHeader: the decoded header records of a package; one process-wide record in the stub.
#pragma once
#include <cstdint>

namespace zv {

struct PackageHeader {
    // Texts: separately allocated, zero-terminated copies of a record's payload; null when absent.
    char* PromptText;
    char* LicenceText;
    char* Title;
    char* Command;
    char* CommandArguments;
    char* Destination; // kPathBufferSize bytes, folder variables expanded
    char* PasswordDigestText;
    char* KeepFoldersText;
    char* WelcomeText; // unpacked from its blob by the record handler

    std::uint32_t PasswordDigest;
    std::uint32_t WelcomeTriggers; // bit n set: a record with tag n (3, 5, 6, 10, 11, 17) was present

    std::uint32_t ShowCode; // start-up show value until record 148 replaces it
    std::uint8_t OptionFlags;
    std::uint8_t UnusedByte150;
    std::uint8_t UnusedByte151;
    std::uint8_t EntryPointMask;
    std::uint8_t AskDestination;
    std::uint8_t UseTempFolder;

    std::uint8_t PieceCount;
    std::uint32_t* PieceSizes; // PieceCount entries; null when there are none
    std::uint32_t* PieceCrcs;  // PieceCount entries; null when the block carries no CRC table
    std::uint32_t TotalPieceSize;
    std::uint32_t PiecesOffset; // set by the package reader after a successful parse
};

} // namespace zv
