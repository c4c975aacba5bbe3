// Guards the size limits zvpack build keeps for the stub, which counts bytes in 32 bits: a package at
// each limit is accepted, one byte past it is refused with the limit in the message; the files' sizes
// are read from the cabinets' file entries.
#include <gtest/gtest.h>

#include "cab_writer.h"
#include "package_limits.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

using zvpack::PackageSizes;

TEST(PackageLimits, EachLimitHoldsToTheByte) {
    constexpr std::uint64_t kStub = 47104, kHeader = 60;
    struct Case {
        const char* what;
        PackageSizes sizes;
        std::string problem;
    };
    const Case cases[] = {
        {"a small package", {kStub, kHeader, {1000, 2000}, 5000}, ""},
        {"a piece at its limit", {kStub, kHeader, {0x7FFFFFFF}, 0x7FFFFFFF}, ""},
        {"a piece one byte past it",
         {kStub, kHeader, {10, 0x80000000}, 10},
         "piece 2 would be 2147483648 bytes; the stub reads pieces of at most 2147483647 bytes"},
        {"a package at its limit", {kStub, kHeader, {0x7FFFFFFF, 0x80000000 - kStub - kHeader}, 100}, ""},
        {"a package one byte past it",
         {kStub, kHeader, {0x7FFFFFFF, 0x80000000 - kStub - kHeader + 1}, 100},
         "the package would be 4294967296 bytes; the stub reads packages of at most 4294967295 bytes"},
        {"files at their limit", {kStub, kHeader, {1000}, 0xFFFFFFFF}, ""},
        {"files one byte past it",
         {kStub, kHeader, {1000}, 0x100000000},
         "its files would add up to 4294967296 bytes; the stub extracts at most 4294967295 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zvpack::SizeLimitProblem(c.sizes), c.problem);
    }
}

TEST(PackageLimits, ListedFileBytesAddsTheFileEntries) {
    using namespace zvtest;
    const std::vector<std::uint8_t> cabinet = zvpack::MakeCabinet(
        {Folder(Stored, {File("a.txt", TextBytes(1000, 1)), File("dir\\b.bin", TextBytes(2345, 2))}),
         Folder(Mszip, {File("c.txt", TextBytes(7, 3)), File("empty", {})})});
    EXPECT_EQ(zvpack::ListedFileBytes(cabinet), 1000u + 2345u + 7u);
    EXPECT_EQ(zvpack::ListedFileBytes({'n', 'o', 't', ' ', 'a', ' ', 'c', 'a', 'b'}), 0u);
}

} // namespace
