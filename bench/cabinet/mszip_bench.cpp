// MSZIP block decoding throughput: our decoder against zlib's inflate on the same blocks.
//
// The corpus (about 66 MiB) is gathered at start-up from files on this machine: text from /usr/share,
// C and C++ headers from /usr/include, shared libraries and archives from /usr/lib. It is cut into
// 32 KiB blocks and each block is compressed the way MSZIP writers do it: "CK" and a complete raw
// deflate stream (zlib level 6) that may refer back into the previous block, which is given to deflate
// as its dictionary. Both decoders then decode every block in order: ours into one 32 KiB history
// buffer, zlib with inflateReset and the previous block as its dictionary. Timing is reported by Google
// Benchmark; nothing is asserted about it.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mszip_decoder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPerKind = 22u << 20;    // bytes of each kind of data
constexpr std::size_t kLargestFile = 4u << 20; // larger files are cut, for variety
constexpr std::uint32_t kBlock = CODEC_MAX_BLOCK;

bool IsPacked(const fs::path& p) {
    static const char* packed[] = {".gz",  ".xz",  ".bz2", ".zst", ".png",
                                   ".jpg", ".gif", ".zip", ".jar", ".mo"};
    const std::string ext = p.extension().string();
    return std::any_of(std::begin(packed), std::end(packed), [&](const char* e) { return ext == e; });
}

// Appends up to kPerKind bytes of the regular files below `roots` (in sorted order) that `take` accepts.
void Gather(Bytes& corpus, std::initializer_list<const char*> roots, bool (*take)(const fs::path&)) {
    std::vector<fs::path> files;
    for (const char* root : roots) {
        std::error_code ec;
        for (auto it =
                 fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec) && take(it->path()) && !IsPacked(it->path()))
                files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    const std::size_t goal = corpus.size() + kPerKind;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(std::min({bytes.size(), kLargestFile, goal - corpus.size()}));
        corpus.insert(corpus.end(), bytes.begin(), bytes.end());
        if (corpus.size() >= goal) return;
    }
}

struct Corpus {
    Bytes original;
    std::vector<Bytes> payloads; // one per 32 KiB block
};

Bytes CompressBlock(const std::uint8_t* data, std::size_t size, const std::uint8_t* previous) {
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (previous) deflateSetDictionary(&z, previous, kBlock);
    Bytes out(2 + deflateBound(&z, static_cast<uLong>(size)));
    out[0] = 'C';
    out[1] = 'K';
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data() + 2;
    z.avail_out = static_cast<uInt>(out.size() - 2);
    deflate(&z, Z_FINISH);
    out.resize(2 + z.total_out);
    deflateEnd(&z);
    return out;
}

const Corpus& TheCorpus() {
    static const Corpus corpus = [] {
        Corpus c;
        Gather(c.original,
               {"/usr/share/doc", "/usr/share/perl", "/usr/share/vim", "/usr/share/common-licenses"},
               [](const fs::path&) { return true; });
        Gather(c.original, {"/usr/include"}, [](const fs::path&) { return true; });
        Gather(c.original, {"/usr/lib/x86_64-linux-gnu", "/usr/lib"}, [](const fs::path& p) {
            const std::string name = p.filename().string();
            return name.find(".so") != std::string::npos || p.extension() == ".a";
        });
        for (std::size_t at = 0; at < c.original.size(); at += kBlock)
            c.payloads.push_back(CompressBlock(c.original.data() + at,
                                               std::min<std::size_t>(kBlock, c.original.size() - at),
                                               at ? c.original.data() + at - kBlock : nullptr));
        std::size_t packed = 0;
        for (const auto& p : c.payloads)
            packed += p.size();
        std::fprintf(stderr, "corpus: %zu bytes in %zu blocks, %zu compressed (%.1f%%)\n", c.original.size(),
                     c.payloads.size(), packed, 100.0 * packed / c.original.size());
        return c;
    }();
    return corpus;
}

void* Allocate(std::uint32_t size) {
    return std::malloc(size);
}
void Release(void* p) {
    std::free(p);
}

void MszipDecodeOurs(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    std::uint32_t max = kBlock, compressedSize = 0;
    void* codec = nullptr;
    MszipCreate(&max, Allocate, Release, &compressedSize, &codec);
    Bytes history(kBlock);
    bool checked = false;
    for (auto _ : state) {
        std::size_t at = 0;
        for (const auto& p : c.payloads) {
            std::uint32_t size = kBlock;
            if (MszipDecompress(codec, p.data(), static_cast<std::uint32_t>(p.size()), history.data(),
                                &size) != CODEC_OK)
                state.SkipWithError("decode failed");
            if (!checked && std::memcmp(history.data(), c.original.data() + at, size) != 0)
                state.SkipWithError("decoded bytes differ");
            at += size;
        }
        checked = true;
        benchmark::DoNotOptimize(history.data());
    }
    MszipDestroy(codec);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.original.size()));
}

void MszipDecodeZlib(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    z_stream z = {};
    inflateInit2(&z, -15);
    Bytes out[2] = {Bytes(kBlock), Bytes(kBlock)};
    for (auto _ : state) {
        for (std::size_t k = 0; k < c.payloads.size(); ++k) {
            const Bytes& p = c.payloads[k];
            inflateReset(&z);
            if (k) inflateSetDictionary(&z, out[(k - 1) & 1].data(), kBlock);
            z.next_in = const_cast<std::uint8_t*>(p.data() + 2);
            z.avail_in = static_cast<uInt>(p.size() - 2);
            z.next_out = out[k & 1].data();
            z.avail_out = kBlock;
            if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        }
        benchmark::DoNotOptimize(out[0].data());
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.original.size()));
}

BENCHMARK(MszipDecodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MszipDecodeZlib)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
