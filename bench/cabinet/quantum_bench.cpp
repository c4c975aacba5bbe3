// Quantum block decoding throughput (MB/s of output) of our decoder alone, on the Quantum folders of the
// cabinets named in ZV_QUANTUM_BENCH_CABS (colon-separated; make bench names the mixed corpus packed as
// quantum:21). Without it, 8 MiB of made-up text, noise and runs are packed in-process by zvpack's
// encoder at window bits 21. Every folder is decoded block by block, reset between folders, as the
// reader does. Timing is reported by Google Benchmark; nothing is asserted about it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cab_parse.h"
#include "folder_encoder.h"
#include "quantum_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Block {
    Bytes payload;
    std::uint32_t size;
};
struct Folder {
    unsigned windowBits;
    std::vector<Block> blocks;
};

// The Quantum folders of one cabinet that is not part of a set (no split blocks).
void ReadCabinet(const std::string& path, std::vector<Folder>& out) {
    std::ifstream in(path, std::ios::binary);
    const Bytes cab((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const zvtest::ParsedCabinet parsed = zvtest::ParseCabinet(cab);
    if (!parsed.ok) return;
    for (std::size_t f = 0; f < parsed.folders.size(); ++f) {
        const std::uint16_t type = parsed.folders[f].type;
        if (CompressionMethodOf(type) != CODEC_METHOD_QUANTUM) continue;
        Folder folder{CompressionWindowBits(type), {}};
        for (const zvtest::ParsedBlock& block : parsed.blocks[f]) {
            const auto at = cab.begin() + static_cast<std::ptrdiff_t>(block.payloadAt);
            folder.blocks.push_back({Bytes(at, at + block.payload), block.uncompressed});
        }
        out.push_back(std::move(folder));
    }
}

void MadeUpFolder(std::vector<Folder>& out) {
    static const char* words[] = {"cabinet ", "folder ", "block ", "window ",
                                  "the ",     "of ",     "\r\n",   "setup "};
    Bytes data;
    std::uint32_t x = 1;
    while (data.size() < (8u << 20)) {
        x = x * 1103515245u + 12345u;
        const unsigned kind = (x >> 8) % 16;
        if (kind < 12) {
            const char* w = words[(x >> 16) % 8];
            data.insert(data.end(), w, w + std::strlen(w));
        } else if (kind < 15) {
            data.push_back(static_cast<std::uint8_t>(x >> 24));
        } else {
            data.insert(data.end(), (x >> 20) % 64, static_cast<std::uint8_t>(x));
        }
    }
    auto encoder = zvpack::MakeQuantumEncoder(21);
    Folder folder{21, {}};
    std::string error;
    for (std::size_t at = 0; at < data.size(); at += CODEC_MAX_BLOCK) {
        const std::size_t n = std::min<std::size_t>(CODEC_MAX_BLOCK, data.size() - at);
        Block b{{}, static_cast<std::uint32_t>(n)};
        if (!encoder->EncodeBlock(data.data() + at, n, at + n == data.size(), b.payload, error)) std::abort();
        folder.blocks.push_back(std::move(b));
    }
    out.push_back(std::move(folder));
}

const std::vector<Folder>& Folders() {
    static const std::vector<Folder> folders = [] {
        std::vector<Folder> f;
        const char* list = std::getenv("ZV_QUANTUM_BENCH_CABS");
        std::string paths = list ? list : "";
        for (std::size_t start = 0; start < paths.size();) {
            const std::size_t end = std::min(paths.find(':', start), paths.size());
            ReadCabinet(paths.substr(start, end - start), f);
            start = end + 1;
        }
        if (f.empty()) MadeUpFolder(f);
        return f;
    }();
    return folders;
}

void* Allocate(std::uint32_t size) {
    return std::malloc(size);
}
void Release(void* p) {
    std::free(p);
}

void BM_QuantumDecode(benchmark::State& state) {
    const auto& folders = Folders();
    Bytes out(CODEC_MAX_BLOCK);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const Folder& folder : folders) {
            std::uint32_t max = CODEC_MAX_BLOCK, compressed = 0;
            void* handle = nullptr;
            if (QuantumCreate(&max, {folder.windowBits, 1}, Allocate, Release, &compressed, &handle) !=
                CODEC_OK)
                std::abort();
            for (const Block& b : folder.blocks) {
                std::uint32_t size = b.size;
                if (QuantumDecompress(handle, b.payload.data(), static_cast<std::uint32_t>(b.payload.size()),
                                      out.data(), &size) != CODEC_OK) {
                    state.SkipWithError("a block does not decode");
                    break;
                }
                bytes += b.size;
            }
            QuantumDestroy(handle);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_QuantumDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
