// cabcheck: lists what the cabinet reader and its decoders produce, one line per file or MSZIP block,
// so that the same program built for the host and as 32-bit Windows code (the stub's build of
// zvcabinet, run under Wine) can be compared line by line. It guards the code paths that exist only in
// the 32-bit build: the MSZIP and LZX decoders' 32-bit bit buffers with their extra refills and input
// margins, and the reader's arithmetic on a 32-bit target. Under Windows every buffer the code under test
// gets ends against an inaccessible page, so that reading or writing past it faults.
//
//   cabcheck CABINET...        every file of each cabinet (and of the cabinets that follow it in its
//                              set), extracted into memory: name, size, CRC-32, attributes, date, time;
//                              then the reader's result
//   cabcheck --mszip FILE...   FILE holds MSZIP payloads as records (u32 payload size, u32 output size
//                              asked for, payload), decoded in order through one codec, so that later
//                              blocks copy from earlier ones: one line per block
//   cabcheck --cuts FILE...    as --mszip for every record but the last, which is then decoded cut
//                              short at every length from 0 to its full size, each time from the same
//                              history: one line per length
//
// Exit code: 0 when everything read or decoded, 1 when anything failed, 2 on a usage or file error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <map>
#include <windows.h>
#else
#include <dirent.h>
#include <strings.h>
#endif

#include "cabinet_reader.h"
#include "mszip_decoder.h"

namespace {

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    static std::uint32_t table[256];
    if (table[1] == 0)
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Names as printable ASCII without spaces: every other byte as \xNN.
std::string Printable(const char* s) {
    std::string r;
    for (; *s; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if (c > 0x20 && c < 0x7F) {
            r += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            r += hex;
        }
    }
    return r;
}

// The part of a path after its last separator (the reader sees Windows paths under Wine).
const char* BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

// ---------------------------------------------------------------------------------------------------
// Reader callbacks: cabinets through stdio, extracted files into memory. Handles below kOutputBase
// index the open cabinets, those from it the output buffers.
// ---------------------------------------------------------------------------------------------------

constexpr std::int32_t kOutputBase = 1000;
std::vector<std::FILE*> gCabinets;
struct Output {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool open;
};
std::vector<Output> gOutputs;

// Memory for the code under test. On Windows every block ends where an inaccessible page begins, so
// that a read or write past its end faults as it would under the host build's AddressSanitizer.
#ifdef _WIN32
std::map<void*, void*> gGuarded; // block -> its allocation

void* GuardedAllocate(std::size_t size, std::size_t alignment) {
    const std::size_t page = 4096, rounded = (size + alignment - 1) / alignment * alignment;
    const std::size_t pages = (rounded + page - 1) / page + 1;
    auto* base = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, pages * page, MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (!base) return nullptr;
    if (!VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old)) std::abort();
    void* block = base + (pages - 1) * page - rounded;
    gGuarded[block] = base;
    return block;
}
void GuardedRelease(void* block) {
    if (!block) return;
    const auto it = gGuarded.find(block);
    if (it == gGuarded.end()) std::abort();
    VirtualFree(it->second, 0, MEM_RELEASE);
    gGuarded.erase(it);
}
#else
void* GuardedAllocate(std::size_t size, std::size_t) {
    return std::malloc(size ? size : 1);
}
void GuardedRelease(void* block) {
    std::free(block);
}
#endif

void* Allocate(std::uint32_t size) {
    return GuardedAllocate(size, 8);
}
void Release(void* block) {
    GuardedRelease(block);
}

// Opens a cabinet. Sets name their next cabinets in any case: on the host, a name that is not found
// as given is looked up in its folder without regard to case, as Windows would.
std::FILE* OpenAnyCase(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
#ifndef _WIN32
    if (f) return f;
    const char* base = BaseName(path);
    const std::string folder(path, static_cast<std::size_t>(base - path));
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return nullptr;
    while (const dirent* entry = readdir(dir))
        if (strcasecmp(entry->d_name, base) == 0) {
            f = std::fopen((folder + entry->d_name).c_str(), "rb");
            break;
        }
    closedir(dir);
#endif
    return f;
}

std::int32_t Open(char* path, std::int32_t, std::int32_t) {
    std::FILE* f = OpenAnyCase(path);
    if (!f) return -1;
    gCabinets.push_back(f);
    return static_cast<std::int32_t>(gCabinets.size() - 1);
}

std::FILE* CabinetFile(std::int32_t handle) {
    if (handle < 0 || handle >= static_cast<std::int32_t>(gCabinets.size())) return nullptr;
    return gCabinets[static_cast<std::size_t>(handle)];
}

std::uint32_t Read(std::int32_t handle, void* buffer, std::uint32_t count) {
    std::FILE* f = CabinetFile(handle);
    if (!f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(std::fread(buffer, 1, count, f));
}

std::uint32_t Write(std::int32_t handle, const void* buffer, std::uint32_t count) {
    const std::int32_t i = handle - kOutputBase;
    if (i < 0 || i >= static_cast<std::int32_t>(gOutputs.size()) ||
        !gOutputs[static_cast<std::size_t>(i)].open)
        return 0xFFFFFFFFu;
    auto& bytes = gOutputs[static_cast<std::size_t>(i)].bytes;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + count);
    return count;
}

std::int32_t Close(std::int32_t handle) {
    if (handle >= kOutputBase) {
        const std::int32_t i = handle - kOutputBase;
        if (i >= static_cast<std::int32_t>(gOutputs.size())) return -1;
        gOutputs[static_cast<std::size_t>(i)].open = false;
        return 0;
    }
    std::FILE* f = CabinetFile(handle);
    if (!f) return -1;
    gCabinets[static_cast<std::size_t>(handle)] = nullptr;
    return std::fclose(f) == 0 ? 0 : -1;
}

std::int32_t Seek(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
    std::FILE* f = CabinetFile(handle);
    if (!f) return -1;
    const int whence = origin == CABINET_SEEK_SET   ? SEEK_SET
                       : origin == CABINET_SEEK_CUR ? SEEK_CUR
                                                    : SEEK_END;
    if (std::fseek(f, offset, whence) != 0) return -1;
    return static_cast<std::int32_t>(std::ftell(f));
}

// Extracts every file; prints the set's cabinets as the reader moves on to them.
std::int32_t Notify(std::int32_t kind, CabinetNotification* n) {
    switch (kind) {
    case CAB_NOTE_CABINET_INFO:
        std::printf("  opened set=%u index=%u next=%s\n", n->setId, n->cabinetIndex,
                    n->text1[0] ? Printable(n->text1).c_str() : "-");
        return 0;
    case CAB_NOTE_PARTIAL_FILE:
        std::printf("  partial %s\n", Printable(n->text1).c_str());
        return 0;
    case CAB_NOTE_COPY_FILE:
        gOutputs.push_back({n->text1, {}, true});
        return kOutputBase + static_cast<std::int32_t>(gOutputs.size() - 1);
    case CAB_NOTE_CLOSE_FILE: {
        const std::int32_t i = n->fileHandle - kOutputBase;
        if (i < 0 || i >= static_cast<std::int32_t>(gOutputs.size())) return 0;
        const Output& o = gOutputs[static_cast<std::size_t>(i)];
        std::printf("  file %s %zu %08x attr=%04x date=%04x time=%04x run=%d\n",
                    Printable(o.name.c_str()).c_str(), o.bytes.size(), Crc32(o.bytes.data(), o.bytes.size()),
                    n->attributes, n->date, n->time, n->size);
        Close(n->fileHandle);
        gOutputs[static_cast<std::size_t>(i)].bytes.clear();
        gOutputs[static_cast<std::size_t>(i)].bytes.shrink_to_fit();
        return 1;
    }
    case CAB_NOTE_NEXT_CABINET:
        std::printf("  next %s error=%d\n", Printable(n->text1).c_str(), n->errorCode);
        return n->errorCode == 0 ? 0 : -1; // a missing cabinet would be asked for again and again
    default:
        return 0;
    }
}

bool ListCabinet(const char* path) {
    std::printf("cabinet %s\n", BaseName(path));
    const std::string full(path);
    const std::size_t split = full.size() - std::strlen(BaseName(path));
    const std::string folder = full.substr(0, split), name = full.substr(split);
    CabinetError error = {};
    CabinetReader* reader = CabinetCreate(Allocate, Release, Open, Read, Write, Close, Seek, 1, &error);
    bool ok = reader && CabinetCopy(reader, name.c_str(), folder.c_str(), 0, Notify, nullptr, nullptr);
    if (reader && !CabinetDestroy(reader)) ok = false;
    std::printf("  result %s error=%d detail=%d\n", ok ? "ok" : "failed", error.code, error.detail);
    gOutputs.clear();
    for (std::FILE* f : gCabinets)
        if (f) std::fclose(f);
    gCabinets.clear();
    return ok && !error.seen;
}

// ---------------------------------------------------------------------------------------------------
// Raw MSZIP payloads
// ---------------------------------------------------------------------------------------------------

struct Block {
    std::uint32_t wanted;
    std::vector<std::uint8_t> payload;
};

bool ReadBlocks(const char* path, std::vector<Block>& blocks) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::uint8_t head[8];
    bool ok = true;
    while (std::fread(head, 1, 8, f) == 8) {
        Block b;
        const std::uint32_t size = cabinet_detail::Le32(head);
        b.wanted = cabinet_detail::Le32(head + 4);
        b.payload.resize(size);
        if (std::fread(b.payload.data(), 1, size, f) != size) {
            ok = false;
            break;
        }
        blocks.push_back(std::move(b));
    }
    std::fclose(f);
    return ok && !blocks.empty();
}

// Decodes `size` bytes of the payload from a buffer of exactly that size, so that any read past it
// faults. Returns the codec result; *produced is set on success.
CodecResult Decode(void* codec, const std::uint8_t* payload, std::uint32_t size, std::uint8_t* history,
                   std::uint32_t wanted, std::uint32_t* produced) {
    auto* in = static_cast<std::uint8_t*>(GuardedAllocate(size, 1));
    if (size) std::memcpy(in, payload, size);
    *produced = wanted;
    const CodecResult r = MszipDecompress(codec, in, size, history, produced);
    GuardedRelease(in);
    return r;
}

// Runs one file of records; with `cuts`, the last record is decoded at every cut length.
bool DecodeBlocks(const char* path, bool cuts) {
    std::printf("blocks %s\n", BaseName(path));
    std::vector<Block> blocks;
    if (!ReadBlocks(path, blocks)) {
        std::fprintf(stderr, "cabcheck: cannot read the records of %s\n", path);
        std::exit(2);
    }
    std::uint32_t maxBlock = CODEC_MAX_BLOCK, compressedSize = 0;
    void* codec = nullptr;
    if (MszipCreate(&maxBlock, Allocate, Release, &compressedSize, &codec) != CODEC_OK) {
        std::fprintf(stderr, "cabcheck: no codec\n");
        std::exit(2);
    }
    // The history buffer is exactly the codec's window, as the reader gives it.
    auto* history = static_cast<std::uint8_t*>(GuardedAllocate(maxBlock, 1));
    std::memset(history, 0, maxBlock);
    bool ok = true;
    const std::size_t whole = cuts ? blocks.size() - 1 : blocks.size();
    for (std::size_t i = 0; i < whole; ++i) {
        const Block& b = blocks[i];
        std::uint32_t produced = 0;
        const CodecResult r = Decode(codec, b.payload.data(), static_cast<std::uint32_t>(b.payload.size()),
                                     history, b.wanted, &produced);
        if (r == CODEC_OK)
            std::printf("  block %zu in=%zu result=0 out=%u crc=%08x\n", i, b.payload.size(), produced,
                        Crc32(history, produced));
        else
            std::printf("  block %zu in=%zu result=%d\n", i, b.payload.size(), r);
        ok = ok && r == CODEC_OK;
    }
    if (cuts) {
        const Block& b = blocks.back();
        std::vector<std::uint8_t> saved(history, history + maxBlock);
        for (std::uint32_t size = 0; size <= b.payload.size(); ++size) {
            std::memcpy(history, saved.data(), maxBlock);
            std::uint32_t produced = 0;
            const CodecResult r = Decode(codec, b.payload.data(), size, history, b.wanted, &produced);
            if (r == CODEC_OK)
                std::printf("  cut %u result=0 out=%u crc=%08x\n", size, produced, Crc32(history, produced));
            else
                std::printf("  cut %u result=%d\n", size, r);
        }
    }
    MszipDestroy(codec);
    GuardedRelease(history);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // the same bytes as the host build's listing
#endif
    int first = 1;
    enum { Cabinets, Blocks, Cuts } mode = Cabinets;
    if (argc > 1 && std::strcmp(argv[1], "--mszip") == 0) {
        mode = Blocks;
        first = 2;
    } else if (argc > 1 && std::strcmp(argv[1], "--cuts") == 0) {
        mode = Cuts;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: cabcheck CABINET... | --mszip FILE... | --cuts FILE...\n");
        return 2;
    }
    bool ok = true;
    for (int i = first; i < argc; ++i)
        ok = (mode == Cabinets ? ListCabinet(argv[i]) : DecodeBlocks(argv[i], mode == Cuts)) && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
