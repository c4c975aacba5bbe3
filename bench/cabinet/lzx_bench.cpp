// LZX frame decoding throughput of our codec on real LZX:21 cabinets.
//
// The cabinets are the shared corpus's window-21 LZX cabinets (go-cab's lzx.cab, a real executable
// with call translation and aligned blocks, and cabextract's large-files-cab.cab) and every cabinet
// named in ZV_LZX_BENCH_CABS (colon-separated), which `make bench` fills with the mixed corpus packed by
// `zvpack cab --compress lzx:21`. Every LZX folder's data blocks are read out of the cabinet once; each
// iteration decodes them all in order as the reader would (a reset per folder, one frame per block,
// into one 32 KiB buffer). Timing is reported by Google Benchmark in bytes of output per second;
// nothing is asserted about it. The same cabinets are compared with cabextract as whole extractions in
// scripts/bench.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cab_parse.h"
#include "lzx_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Folder {
    std::uint32_t windowSize;
    std::vector<Bytes> payloads;
    std::vector<std::uint16_t> sizes;
};

// The LZX folders of one cabinet (no set spanning: the benchmark's cabinets are single files).
std::vector<Folder> LzxFolders(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes cab((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Folder> out;
    const zvtest::ParsedCabinet parsed = zvtest::ParseCabinet(cab);
    if (!parsed.ok) return out;
    for (std::size_t f = 0; f < parsed.folders.size(); ++f) {
        const std::uint16_t type = parsed.folders[f].type;
        if (CompressionMethodOf(type) != CODEC_METHOD_LZX) continue;
        Folder folder{1u << CompressionWindowBits(type), {}, {}};
        for (const zvtest::ParsedBlock& block : parsed.blocks[f]) {
            folder.sizes.push_back(block.uncompressed);
            const auto at = cab.begin() + static_cast<std::ptrdiff_t>(block.payloadAt);
            folder.payloads.emplace_back(at, at + block.payload);
        }
        out.push_back(std::move(folder));
    }
    return out;
}

void* Allocate(std::uint32_t size) {
    return std::malloc(size);
}
void Release(void* p) {
    std::free(p);
}

void DecodeCabinet(benchmark::State& state, const std::string& path) {
    const std::vector<Folder> folders = LzxFolders(path);
    std::size_t total = 0;
    for (const auto& f : folders)
        for (auto s : f.sizes)
            total += s;
    if (total == 0) {
        state.SkipWithError(("no LZX folder in " + path).c_str());
        return;
    }
    // One codec per window size, made before timing, as the reader keeps its codec across folders.
    std::vector<std::pair<std::uint32_t, void*>> codecs;
    for (const auto& f : folders) {
        bool have = false;
        for (auto& c : codecs)
            have |= c.first == f.windowSize;
        if (have) continue;
        std::uint32_t max = CODEC_MAX_BLOCK, compressedSize;
        void* handle = nullptr;
        if (LzxCreate(&max, {f.windowSize, 0}, Allocate, Release, &compressedSize, &handle) != CODEC_OK) {
            state.SkipWithError("LzxCreate failed");
            return;
        }
        codecs.push_back({f.windowSize, handle});
    }
    // Payloads sit in a buffer the size of the reader's compressed buffer, as in the reader.
    Bytes in(CODEC_MAX_BLOCK + LZX_PAYLOAD_SLACK), out(CODEC_MAX_BLOCK);
    for (auto _ : state) {
        for (const auto& f : folders) {
            void* handle = nullptr;
            for (auto& c : codecs)
                if (c.first == f.windowSize) handle = c.second;
            LzxReset(handle);
            for (std::size_t i = 0; i < f.payloads.size(); ++i) {
                std::memcpy(in.data(), f.payloads[i].data(), f.payloads[i].size());
                std::uint32_t size = f.sizes[i];
                if (LzxDecompress(handle, in.data(), static_cast<std::uint32_t>(f.payloads[i].size()),
                                  out.data(), &size) != CODEC_OK) {
                    state.SkipWithError("a frame failed to decode");
                    return;
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
    for (auto& c : codecs)
        LzxDestroy(c.second);
}

int RegisterCabinets() {
    std::vector<std::string> paths = {std::string(ZV_SHARED_DIR) + "/corpus/cab/go-cab/lzx.cab",
                                      std::string(ZV_SHARED_DIR) +
                                          "/corpus/cab/cabextract/large-files-cab.cab"};
    if (const char* more = std::getenv("ZV_LZX_BENCH_CABS")) {
        std::string list = more;
        for (std::size_t start = 0, end; start < list.size(); start = end + 1) {
            end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) paths.push_back(list.substr(start, end - start));
        }
    }
    for (const auto& p : paths)
        benchmark::RegisterBenchmark(("LzxDecode/" + p.substr(p.find_last_of('/') + 1)).c_str(),
                                     [p](benchmark::State& s) { DecodeCabinet(s, p); })
            ->Unit(benchmark::kMillisecond);
    return 0;
}
const int kRegistered = RegisterCabinets();

} // namespace

BENCHMARK_MAIN();
