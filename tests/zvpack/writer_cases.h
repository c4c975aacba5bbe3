// The writer cases shared by the zvpack tests: each is a set of folders and writer options that one
// interop check (cabextract, our own reader) must carry through byte for byte.
#pragma once
#include <string>
#include <vector>

#include "cab_writer.h"
#include "test_support.h"

namespace zvtest {

// Sets only the name and data of the file spec; every other field keeps its default.
inline zvpack::CabFileSpec File(std::string name, std::vector<std::uint8_t> data) {
    zvpack::CabFileSpec f;
    f.name = std::move(name);
    f.data = std::move(data);
    return f;
}

// Sets only the method and files, so level and window size keep their defaults unless a case
// changes them afterwards.
inline zvpack::CabFolderSpec Folder(zvpack::CabCompression c, std::vector<zvpack::CabFileSpec> files) {
    zvpack::CabFolderSpec f;
    f.compression = c;
    f.files = std::move(files);
    return f;
}

constexpr auto Stored = zvpack::CabCompression::Stored;
constexpr auto Mszip = zvpack::CabCompression::Mszip;

// minCabinets is the least number of cabinets the writer must produce for this case; 1 means a
// lone cabinet is fine.
struct WriterCase {
    const char* name;
    std::vector<zvpack::CabFolderSpec> folders;
    zvpack::CabWriterOptions options;
    std::size_t minCabinets = 1;
};

// Takes a lambda without captures, which converts to this function pointer. A case can then change
// a few fields of default options inline.
inline zvpack::CabWriterOptions Opt(void (*set)(zvpack::CabWriterOptions&)) {
    zvpack::CabWriterOptions o;
    set(o);
    return o;
}

// Each generated file gets its own seed, so no two files share their bytes.
inline std::vector<WriterCase> WriterCases() {
    std::vector<WriterCase> cases;
    cases.push_back({"stored single file", {Folder(Stored, {File("hello.txt", TextBytes(100, 1))})}, {}});
    // The 100000 bytes of text span several blocks. Backslashes in the names carry folder parts,
    // and the empty file sits between two files that hold data.
    cases.push_back(
        {"mszip blocks referring back, names with folder parts, empty file",
         {Folder(Mszip,
                 {File("doc\\readme.txt", TextBytes(100000, 2)), File("doc\\sub\\empty.txt", {}),
                  File("bin\\tool.bin", RandomBytes(40000, 3)), File("last.txt", TextBytes(33000, 4))})},
         {}});
    // The level is set after Folder() because the helper leaves it at its default.
    zvpack::CabFolderSpec best =
        Folder(Mszip, {File("best.txt", TextBytes(100000, 32)), File("mixed.bin", RandomBytes(40000, 33))});
    best.level = zvpack::EncoderLevel::Best;
    cases.push_back({"mszip best level (zlib 9) referring back", {best}, {}});
    cases.push_back(
        {"mszip incompressible blocks", {Folder(Mszip, {File("noise.bin", RandomBytes(70000, 5))})}, {}});
    // Also covers an MSZIP folder with no files, and a folder holding only a 1-byte and a 3-byte
    // file.
    cases.push_back(
        {"several folders of both methods",
         {Folder(Stored, {File("s1.bin", RandomBytes(5000, 6)), File("s2.txt", TextBytes(40000, 7))}),
          Folder(Mszip, {File("m1.txt", TextBytes(70000, 8))}), Folder(Mszip, {}),
          Folder(Mszip, {File("m2.bin", RandomBytes(1, 9)), File("m3.txt", TextBytes(3, 10))})},
         {}});
    // Nonzero reserve sizes for the header, each folder and each data block: 20, 4 and 8 bytes.
    cases.push_back({"reserves with checksums",
                     {Folder(Mszip, {File("a.txt", TextBytes(50000, 11))}),
                      Folder(Stored, {File("b.bin", RandomBytes(9000, 12))})},
                     Opt([](zvpack::CabWriterOptions& o) {
                         o.headerReserve = 20;
                         o.folderReserve = 4;
                         o.dataReserve = 8;
                     })});
    // The reserve flag is set while all three reserve sizes stay zero.
    cases.push_back({"reserve flag with zero sizes",
                     {Folder(Mszip, {File("a.txt", TextBytes(5000, 13))})},
                     Opt([](zvpack::CabWriterOptions& o) { o.reserveFlag = true; })});
    // The same shape as the reserves case, but with checksums turned off.
    cases.push_back({"no checksums",
                     {Folder(Mszip, {File("a.txt", TextBytes(50000, 14))}),
                      Folder(Stored, {File("b.bin", RandomBytes(9000, 15))})},
                     Opt([](zvpack::CabWriterOptions& o) { o.checksums = false; })});
    // 340010 bytes of input under a 50000-byte limit must give at least three cabinets, with an
    // MSZIP folder running across them.
    cases.push_back(
        {"set by size: mszip history across cabinets",
         {Folder(Mszip, {File("one.txt", TextBytes(90000, 16)), File("two.bin", RandomBytes(60000, 17)),
                         File("three.txt", TextBytes(120000, 18)), File("four.txt", TextBytes(10, 19))}),
          Folder(Stored, {File("five.bin", RandomBytes(70000, 20))})},
         Opt([](zvpack::CabWriterOptions& o) {
             o.maxCabinetSize = 50000;
             o.setId = 0x1234;
         }),
         3});
    // Small 1000-byte blocks with two split points; the case needs at least three cabinets, and
    // big.bin (100000 bytes) spans them.
    cases.push_back(
        {"set by split points: stored file across three cabinets",
         {Folder(Stored, {File("a.bin", RandomBytes(1000, 21)), File("big.bin", RandomBytes(100000, 22)),
                          File("b.bin", RandomBytes(3000, 23))}),
          Folder(Mszip, {File("c.txt", TextBytes(2000, 24))})},
         Opt([](zvpack::CabWriterOptions& o) {
             o.blockSize = 1000;
             o.splitPoints = {20500, 60500};
         }),
         3});
    // Small blocks, a 6000-byte limit and all three reserves at once. The cabinets take their
    // names from cabinetNames, and the case needs at least four cabinets.
    cases.push_back(
        {"set with reserves, small blocks and names of our own",
         {Folder(Stored, {File("x\\1.bin", RandomBytes(7000, 25)), File("x\\2.bin", RandomBytes(7000, 26))}),
          Folder(Mszip, {File("y.txt", TextBytes(20000, 27))})},
         Opt([](zvpack::CabWriterOptions& o) {
             o.blockSize = 1000;
             o.maxCabinetSize = 6000;
             o.headerReserve = 6;
             o.folderReserve = 2;
             o.dataReserve = 3;
             o.cabinetNames = {"first.cab", "second.cab", "third.cab"};
         }),
         4});
    // Both split points are multiples of the 1000-byte block size, so the splits fall on block
    // boundaries.
    cases.push_back(
        {"set by split points at block boundaries: folder ends, file moves whole",
         {Folder(Stored, {File("a.bin", RandomBytes(1000, 28)), File("big.bin", RandomBytes(5000, 29)),
                          File("b.bin", RandomBytes(1500, 30))}),
          Folder(Mszip, {File("c.txt", TextBytes(3000, 31))})},
         Opt([](zvpack::CabWriterOptions& o) {
             o.blockSize = 1000;
             o.splitPoints = {1000, 3000};
         }),
         3});
    // The order of the cases is the order the tests run them in.
    return cases;
}

} // namespace zvtest
