#include "blob_records.h"

#include <lzexpand.h>

#include "file_routines.h"
#include "folder_variables.h"
#include "run_state.h"

ExtensionLibrary gExtensionLibrary;
char gLanguageFilePath[260];

namespace {

// GetProcAddress returns a generic pointer; each entry point is converted to its own type once here.
template <typename Entry> Entry LookUp(HMODULE module, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The system's LZ expansion names the temporary files; it uses at most three prefix characters.
bool MakeTempName(const char* prefix, char* out) {
    return GetTempFileNameA(TempFolder(), prefix, 0, out) != 0;
}

} // namespace

std::int32_t ExpandBlob(const char* outputPath, const std::uint8_t* payload, std::uint32_t size) {
    char stored[260];
    if (!MakeTempName("ext", stored)) return -1;
    const int handle = FileOpen(stored, FILE_OPEN_BINARY | FILE_OPEN_CREATE | FILE_OPEN_WRITE, 0);
    if (handle == -1) {
        // The system made the file empty when it chose the name.
        DeleteFileA(stored);
        return -1;
    }
    const bool written = FileWrite(handle, payload, size) == size;
    FileClose(handle);

    std::int32_t result = -1;
    if (written) {
        OFSTRUCT sourceInfo, targetInfo;
        const INT source = LZOpenFileA(stored, &sourceInfo, OF_READ);
        const INT target = LZOpenFileA(const_cast<char*>(outputPath), &targetInfo, OF_CREATE | OF_WRITE);
        if (source >= 0 && target >= 0) result = LZCopy(source, target);
        if (source >= 0) LZClose(source);
        if (target >= 0) LZClose(target);
    }
    DeleteFileA(stored);
    return result;
}

std::int32_t OnExtensionLibraryRecord(const std::uint8_t* payload, std::uint32_t size) {
    ExtensionLibrary& ext = gExtensionLibrary;
    const char* temp = TempFolder();
    if (lstrlenA(temp) + 8 >= static_cast<int>(sizeof ext.Path)) return 1;
    lstrcpyA(ext.Path, temp);
    lstrcatA(ext.Path, "\\ext.dll");
    if (ExpandBlob(ext.Path, payload, size) > 0 && !ext.Module) ext.Module = LoadLibraryA(ext.Path);
    return ext.Module ? 0 : 1;
}

std::int32_t OnEntryPointMaskRecord(std::uint8_t mask) {
    ExtensionLibrary& ext = gExtensionLibrary;
    if (!ext.Module) return RUN_EXTENSION_INIT;
    if (mask & 1) {
        ext.PackageStartup = LookUp<PackageStartupEntry>(ext.Module, "PackageStartup");
        if (!ext.PackageStartup) return RUN_EXTENSION_INIT;
    }
    if (mask & 2) {
        ext.UnpackFile = LookUp<UnpackFileEntry>(ext.Module, "UnpackFile");
        if (!ext.UnpackFile) return RUN_EXTENSION_INIT;
    }
    if (mask & 4) {
        ext.PackageShutdown = LookUp<PackageShutdownEntry>(ext.Module, "PackageShutdown");
        if (!ext.PackageShutdown) return RUN_EXTENSION_INIT;
    }
    return RUN_OK;
}

std::int32_t OnLanguageFileRecord(const std::uint8_t* payload, std::uint32_t size) {
    if (!MakeTempName("plf", gLanguageFilePath)) gLanguageFilePath[0] = 0;
    if (!gLanguageFilePath[0] || ExpandBlob(gLanguageFilePath, payload, size) < 0) {
        // The run goes on without a language file: every text comes from the built-in tables.
        if (gLanguageFilePath[0]) DeleteFileA(gLanguageFilePath);
        MessageBoxA(nullptr, "LoadLanguage Failed", nullptr, MB_OK);
        gLanguageFilePath[0] = 0;
    }
    return RUN_OK;
}

std::int32_t OnWelcomeTextRecord(const std::uint8_t* payload, std::uint32_t size) {
    char path[260];
    if (!MakeTempName("welcome", path)) return RUN_SILENT_FAILURE;
    const std::int32_t n = ExpandBlob(path, payload, size);
    if (n < 0) {
        DeleteFileA(path);
        return RUN_SILENT_FAILURE;
    }
    char* text = static_cast<char*>(MemAlloc(static_cast<std::uint32_t>(n) + 1));
    if (!text) {
        DeleteFileA(path);
        return RUN_NO_MEMORY;
    }
    text[0] = 0;
    const int handle = FileOpen(path, FILE_OPEN_BINARY, 0);
    if (handle != -1) {
        const std::uint32_t got = FileRead(handle, text, static_cast<std::uint32_t>(n));
        text[got] = 0;
        FileClose(handle);
    }
    DeleteFileA(path);
    MemFree(gPackageHeader.WelcomeText);
    gPackageHeader.WelcomeText = text;
    return RUN_OK;
}
