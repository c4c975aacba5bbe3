// Helpers shared by the header tests: a byte builder for decoded header blocks and a parser
// environment whose record handlers report fixed statuses.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "header_parser.h"

namespace zvtest {

struct Block {
    std::vector<std::uint8_t> bytes;

    Block& Raw(std::initializer_list<int> values) {
        for (int v : values)
            bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Block& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Block& Text(int tag, const std::string& text) {
        Raw({tag, static_cast<int>(text.size() & 0xFF), static_cast<int>(text.size() >> 8)});
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Block& Byte(int tag, int value) { return Raw({tag, value}); }
    // "SCG", no pieces, no CRC table.
    static Block Empty() { return Block{}.Raw({'S', 'C', 'G', 0, 0}); }
};

// Record handler results, set per test.
struct HandlerResults {
    std::int32_t extension = 0, welcome = 0, entryPoints = 0;
    int languageCalls = 0;
};
inline HandlerResults gHandlerResults;

inline const char* TestFolderVariable(int number) {
    switch (number) {
    case 1:
        return "C:\\Program Files";
    case 3:
        return "C:\\WINDOWS";
    case 6:
        return "C:\\TEMP\\"; // ends in a backslash, as a drive root or odd system value may
    default:
        return nullptr;
    }
}

inline zv::HeaderEnvironment TestEnvironment() {
    return {
        [](std::uint32_t size) { return std::malloc(size); },
        [](void* p) { std::free(p); },
        [](const std::uint8_t*, std::uint32_t) { return gHandlerResults.extension; },
        [](const std::uint8_t*, std::uint32_t) { return ++gHandlerResults.languageCalls, 0; },
        [](const std::uint8_t*, std::uint32_t) { return gHandlerResults.welcome; },
        [](std::uint8_t) { return gHandlerResults.entryPoints; },
        TestFolderVariable,
    };
}

// Parses a block into a fresh header; the header is released by the destructor.
struct Parsed {
    zv::PackageHeader header{};
    std::int32_t status;
    explicit Parsed(const Block& b) {
        zv::HeaderEnvironment env = TestEnvironment();
        status = zv::ParseHeader(b.bytes.data(), static_cast<std::uint32_t>(b.bytes.size()), header, env);
    }
    ~Parsed() { zv::ReleaseHeader(header, std::free); }
};

inline std::string Str(const char* text) {
    return text ? std::string(text) : std::string("<absent>");
}

} // namespace zvtest
