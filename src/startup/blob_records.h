// The header's three compressed blobs (extension library, language file, welcome text) and the
// extension library's entry points: the record handlers the header parser calls. They fill
// gExtensionLibrary (extension_library.h), gLanguageFilePath (texts.h) and the WelcomeText.
#pragma once
#include <cstdint>

// Record handlers called by the header parser.
std::int32_t OnExtensionLibraryRecord(const std::uint8_t* payload, std::uint32_t size); // 0 loaded, 1 not
std::int32_t OnLanguageFileRecord(const std::uint8_t* payload, std::uint32_t size);     // always 0
std::int32_t OnWelcomeTextRecord(const std::uint8_t* payload, std::uint32_t size);      // 0, or -1
std::int32_t OnEntryPointMaskRecord(std::uint8_t mask);                                 // 0, or 48

// Unpacks a blob (SZDD-compressed or plain) into `outputPath`: bytes written, or negative on failure.
std::int32_t ExpandBlob(const char* outputPath, const std::uint8_t* payload, std::uint32_t size);
