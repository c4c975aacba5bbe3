/*
 * Handles the header records whose payload is an LZ-compressed blob, plus the record that selects
 * the extension library's entry points. ExpandBlob writes a payload to a temporary file and
 * expands it into a target path with the system's LZ functions. The extension, language-file and
 * welcome-text handlers each call it and keep the outcome in process-wide state:
 * gExtensionLibrary, gLanguageFilePath and gPackageHeader. The entry-point handler resolves names
 * from the module that the extension record loaded.
 */
#include "blob_records.h"

#include <windows.h>

#include <lzexpand.h>

#include "extension_library.h"
#include "file_routines.h"
#include "folder_variables.h"
#include "resource_ids.h"
#include "run_state.h"
#include "system_library.h"
#include "texts.h"

ExtensionLibrary gExtensionLibrary;

namespace {

constexpr DWORD kLanguageFailedTextSize = 64;

// The system's LZ expansion names the temporary files; it uses at most three prefix characters.
bool MakeTempName(const char* prefix, char* out) {
    return GetTempFileNameA(TempFolder(), prefix, 0, out) != 0;
}

} // namespace

std::int32_t ExpandBlob(const char* outputPath, const std::uint8_t* payload, std::uint32_t size) {
    char stored[260];
    if (!MakeTempName("ext", stored)) return -1;
    const int handle = FileOpen(stored, FILE_OPEN_NEW_FILE, 0);
    if (handle == -1) {
        // The system made the file empty when it chose the name.
        DeleteFileA(stored);
        return -1;
    }
    const bool written = FileWrite(handle, payload, size) == size;
    FileClose(handle);

    // This stays -1 unless LZCopy runs. LZCopy returns the expanded size or a negative LZ error,
    // so callers test for a negative result.
    std::int32_t result = -1;
    if (written) {
        OFSTRUCT sourceInfo, targetInfo;
        const INT source = LZOpenFileA(stored, &sourceInfo, OF_READ);
        const INT target = LZOpenFileA(const_cast<char*>(outputPath), &targetInfo, OF_CREATE | OF_WRITE);
        if (source >= 0 && target >= 0) result = LZCopy(source, target);
        if (source >= 0) LZClose(source);
        if (target >= 0) LZClose(target);
    }
    // The compressed copy is removed on every path past the write, whether expansion succeeded or
    // not.
    DeleteFileA(stored);
    return result;
}

std::int32_t OnExtensionLibraryRecord(const std::uint8_t* payload, std::uint32_t size) {
    ExtensionLibrary& ext = gExtensionLibrary;
    const char* temp = TempFolder();
    // Room check: the folder, the 8 characters of the appended file name and the terminating zero
    // must all fit in Path.
    if (lstrlenA(temp) + 8 >= static_cast<int>(sizeof ext.Path)) return zv::RUN_EXTENSION_NOT_LOADED;
    lstrcpyA(ext.Path, temp);
    lstrcatA(ext.Path, "\\ext.dll");
    // A load happens only when expansion produced at least one byte and no module is held yet. A
    // module kept from an earlier record still counts as success.
    if (ExpandBlob(ext.Path, payload, size) > 0 && !ext.Module) ext.Module = LoadLibraryA(ext.Path);
    return ext.Module ? zv::RUN_OK : zv::RUN_EXTENSION_NOT_LOADED;
}

// Resolves the requested entry points in bit order and stops at the first that cannot be resolved,
// for want of the entry point or of a library. A mask that requests none succeeds even without one.
std::int32_t OnEntryPointMaskRecord(std::uint8_t mask) {
    ExtensionLibrary& ext = gExtensionLibrary;
    if (mask & zv::ENTRY_PACKAGE_STARTUP) {
        ext.PackageStartup = LookUpEntry<PackageStartupEntry>(ext.Module, "PackageStartup");
        // Entry points resolved before a failure stay set in gExtensionLibrary.
        if (!ext.PackageStartup) return zv::RUN_EXTENSION_INIT;
    }
    if (mask & zv::ENTRY_UNPACK_FILE) {
        ext.UnpackFile = LookUpEntry<UnpackFileEntry>(ext.Module, "UnpackFile");
        if (!ext.UnpackFile) return zv::RUN_EXTENSION_INIT;
    }
    if (mask & zv::ENTRY_PACKAGE_SHUTDOWN) {
        ext.PackageShutdown = LookUpEntry<PackageShutdownEntry>(ext.Module, "PackageShutdown");
        if (!ext.PackageShutdown) return zv::RUN_EXTENSION_INIT;
    }
    return zv::RUN_OK;
}

std::int32_t OnLanguageFileRecord(const std::uint8_t* payload, std::uint32_t size) {
    if (!MakeTempName("plf", gLanguageFilePath)) gLanguageFilePath[0] = 0;
    if (!gLanguageFilePath[0] || ExpandBlob(gLanguageFilePath, payload, size) < 0) {
        // The run goes on without a language file: every text comes from the built-in tables.
        if (gLanguageFilePath[0]) DeleteFileA(gLanguageFilePath);
        gLanguageFilePath[0] = 0;
        char text[kLanguageFailedTextSize];
        LoadBuiltinText(IDS_LANGUAGE_LOAD_FAILED, text, sizeof text);
        MessageBoxA(nullptr, text, nullptr, MB_OK);
    }
    // Always returns success: a failed language file only costs the message shown above.
    return zv::RUN_OK;
}

std::int32_t OnWelcomeTextRecord(const std::uint8_t* payload, std::uint32_t size) {
    char path[260];
    if (!MakeTempName("welcome", path)) return zv::RUN_QUIET_FAILURE;
    const std::int32_t n = ExpandBlob(path, payload, size);
    if (n < 0) {
        DeleteFileA(path);
        return zv::RUN_QUIET_FAILURE;
    }
    // Room for n bytes of expanded text plus the terminating zero.
    char* text = static_cast<char*>(MemAlloc(static_cast<std::uint32_t>(n) + 1));
    if (!text) {
        DeleteFileA(path);
        return zv::RUN_NO_MEMORY;
    }
    text[0] = 0;
    const int handle = FileOpen(path, FILE_OPEN_BINARY, 0);
    if (handle != -1) {
        const std::uint32_t got = FileRead(handle, text, static_cast<std::uint32_t>(n));
        // Terminating at the bytes actually read keeps a short read a valid string. A file that
        // cannot be opened leaves the text empty.
        text[got] = 0;
        FileClose(handle);
    }
    DeleteFileA(path);
    // Replaces any text an earlier welcome record left.
    MemFree(gPackageHeader.WelcomeText);
    gPackageHeader.WelcomeText = text;
    return zv::RUN_OK;
}
