// Guards the cabinet writer's own output: set layouts really continue files, folders and blocks across
// cabinets; reserves, checksums and MSZIP history are written as asked; bad inputs are refused; the
// --compress spellings parse to the method, window and level they name.
// (Whether real extractors accept the output is checked in interop_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "cab_parse.h"
#include "cab_stream_writer.h"
#include "cab_writer.h"
#include "cabinet_checksum.h"
#include "test_support.h"
#include "writer_cases.h"

namespace {

using namespace zvpack;
using zvtest::File;
using zvtest::Folder;
using zvtest::Mszip;
using zvtest::Opt;
using zvtest::ParseCabinet;
using zvtest::RandomBytes;
using zvtest::Stored;
using zvtest::TextBytes;
using zvtest::WriterCase;

// The set cases must really contain what they are meant to exercise.
TEST(CabWriter, SetsContinueFilesFoldersAndBlocksAcrossCabinets) {
    // Cases are moved out by name. emplace keeps the first case of a name, and at below throws if
    // a name is missing.
    std::map<std::string, WriterCase> byName;
    for (WriterCase& c : zvtest::WriterCases())
        byName.emplace(c.name, std::move(c));
    const WriterCase& bySplit = byName.at("set by split points: stored file across three cabinets");
    CabinetSet set;
    std::string error;
    ASSERT_TRUE(WriteCabinetSet(bySplit.folders, bySplit.options, set, error)) << error;
    ASSERT_EQ(set.cabinets.size(), 3u);
    std::vector<zvtest::ParsedCabinet> cabs;
    for (const auto& bytes : set.cabinets)
        cabs.push_back(ParseCabinet(bytes));
    // Every cabinet must parse before its entries are indexed.
    for (const auto& c : cabs)
        ASSERT_TRUE(c.ok);
    // Cabinet 1: a.bin whole, big.bin continues; the payload ends at byte 20500 of the set, inside a
    // block, which is therefore split.
    ASSERT_EQ(cabs[0].files.size(), 2u);
    EXPECT_EQ(cabs[0].files[0].folder, 0);
    EXPECT_EQ(cabs[0].files[1].folder, CAB_FOLDER_CONTINUED_TO_NEXT);
    // Flags 2 is the next-cabinet flag alone, since the first cabinet has no previous one. The
    // middle cabinet has 3 (both flags) and the last has 1 (previous only).
    EXPECT_EQ(cabs[0].flags, 2);
    EXPECT_EQ(cabs[0].nextName, "disk2.cab");
    // The split block's part in this cabinet records 0 uncompressed bytes and carries 500 payload
    // bytes.
    EXPECT_EQ(cabs[0].blocks[0].back().uncompressed, 0);
    EXPECT_EQ(cabs[0].blocks[0].back().payload, 500);
    // Cabinet 2 holds only the middle of big.bin.
    ASSERT_EQ(cabs[1].files.size(), 1u);
    EXPECT_EQ(cabs[1].files[0].name, "big.bin");
    EXPECT_EQ(cabs[1].files[0].folder, CAB_FOLDER_CONTINUED_BOTH);
    EXPECT_EQ(cabs[1].flags, 3);
    EXPECT_EQ(cabs[1].prevName, "disk1.cab");
    // Cabinet 3: big.bin ends the continued folder; b.bin starts a new folder of the same method.
    ASSERT_EQ(cabs[2].files.size(), 3u);
    EXPECT_EQ(cabs[2].files[0].folder, CAB_FOLDER_CONTINUED_FROM_PREVIOUS);
    EXPECT_EQ(cabs[2].files[1].name, "b.bin");
    // b.bin has folder index 1 and offset 0. Index 0 in this cabinet is the continued folder, so
    // the new folder comes next and b.bin starts at its first byte.
    EXPECT_EQ(cabs[2].files[1].folder, 1);
    EXPECT_EQ(cabs[2].files[1].offset, 0u);
    EXPECT_EQ(cabs[2].files[2].folder, 2);
    ASSERT_EQ(cabs[2].folders.size(), 3u);
    EXPECT_EQ(cabs[2].folders[1].type, 0);
    EXPECT_EQ(cabs[2].flags, 1);
    // The writer's layout lists one offset per data block of the first cabinet.
    EXPECT_EQ(set.layouts[0].dataBlocks.size(), cabs[0].blocks[0].size());

    const WriterCase& bySize = byName.at("set by size: mszip history across cabinets");
    ASSERT_TRUE(WriteCabinetSet(bySize.folders, bySize.options, set, error)) << error;
    for (const auto& bytes : set.cabinets) {
        // Under a size limit every cabinet stays within it, and the total size in each header
        // equals the cabinet's byte count.
        EXPECT_LE(bytes.size(), bySize.options.maxCabinetSize);
        const auto c = ParseCabinet(bytes);
        EXPECT_EQ(c.setId, 0x1234);
        EXPECT_EQ(c.size, bytes.size());
    }
}

TEST(CabWriter, ReservesAndChecksumsAreWrittenAsAsked) {
    const std::vector<CabFolderSpec> folders = {Folder(Mszip, {File("a.txt", TextBytes(40000, 1))})};
    struct Case {
        bool flag;
        std::uint16_t header;
        std::uint8_t folder, data;
        bool checksums;
        std::uint16_t expectFlags;
    };
    // Four cases. First, no reserve. Second, the flag alone sets 4 with all sizes 0. Third, a data
    // reserve alone sets 4, with checksums turned off. Fourth, all three reserves, the header one
    // being 300 bytes.
    for (const Case& k : {Case{false, 0, 0, 0, true, 0}, Case{true, 0, 0, 0, true, 4},
                          Case{false, 0, 0, 5, false, 4}, Case{false, 300, 1, 255, true, 4}}) {
        CabWriterOptions o;
        o.reserveFlag = k.flag;
        o.headerReserve = k.header;
        o.folderReserve = k.folder;
        o.dataReserve = k.data;
        o.checksums = k.checksums;
        // The reserve bytes hold 0xA5, and the recomputed checksums below cover the data reserve.
        o.reserveFill = 0xA5;
        CabinetSet set;
        std::string error;
        ASSERT_TRUE(WriteCabinetSet(folders, o, set, error)) << error;
        const auto c = ParseCabinet(set.cabinets[0]);
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(c.flags, k.expectFlags);
        EXPECT_EQ(c.headerReserve, k.header);
        EXPECT_EQ(c.dataReserve, k.data);
        // 40000 bytes of text make exactly two blocks, which the loop below checks one by one.
        ASSERT_EQ(c.blocks[0].size(), 2u);
        const auto& layout = set.layouts[0];
        for (std::size_t i = 0; i < layout.dataBlocks.size(); ++i) {
            const std::uint32_t stored = c.blocks[0][i].checksum;
            if (!k.checksums) {
                EXPECT_EQ(stored, 0u);
                continue;
            }
            // The checksum is recomputed from the block's offset in the layout and the data
            // reserve size, and it must equal the stored one.
            EXPECT_EQ(stored, DataBlockChecksum(set.cabinets[0].data(), set.cabinets[0].size(),
                                                layout.dataBlocks[i], layout.dataReserve));
        }
    }
}

TEST(CabWriter, RecomputedChecksumFollowsAPatch) {
    CabinetSet set;
    std::string error;
    ASSERT_TRUE(WriteCabinetSet({Folder(Stored, {File("a", TextBytes(100, 1))})}, {}, set, error));
    auto& cab = set.cabinets[0];
    const std::size_t block = set.layouts[0].dataBlocks[0];
    const std::uint32_t before = ParseCabinet(cab).blocks[0][0].checksum;
    // Flips the lowest bit of the first payload byte.
    cab[block + CAB_DATA_HEADER_SIZE] ^= 1;
    // The default options have no reserves, so 0 is passed as the data reserve.
    RecomputeDataBlockChecksum(cab, block, 0);
    // The cabinet checksum XORs little-endian 32-bit groups, so a one-bit change in the payload
    // changes the stored value in exactly that bit.
    const std::uint32_t after = ParseCabinet(cab).blocks[0][0].checksum;
    EXPECT_EQ(before ^ after, 1u); // the first payload byte is the low byte of the first group
}

// Each stored checksum is the reader's: over the payload, then over the header from its payload size on
// through the data reserve. Payloads of every length modulo 4 and a reserve of odd size put the tail
// rule and the reserve's coverage to work.
TEST(CabWriter, ChecksumIsTheReadersOverPayloadThenHeader) {
    CabWriterOptions o;
    o.dataReserve = 3;
    o.reserveFill = 0xC3;
    // Lengths 1 to 8 give each remainder modulo 4 twice.
    for (std::size_t n = 1; n <= 8; ++n) {
        CabinetSet set;
        std::string error;
        ASSERT_TRUE(WriteCabinetSet(
            {Folder(Stored, {File("a", RandomBytes(n, static_cast<std::uint32_t>(n)))})}, o, set, error))
            << error;
        const auto& cab = set.cabinets[0];
        const std::uint8_t* block = cab.data() + set.layouts[0].dataBlocks[0];
        const std::uint32_t header = CAB_DATA_HEADER_SIZE + o.dataReserve;
        // The payload's checksum, seeded with 0, is the seed for the header part. The checksum
        // field before CAB_DATA_PAYLOAD_SIZE is left out, so with the usual 8-byte header the
        // header part here is 8 + 3 - 4 = 7 bytes.
        const std::uint32_t payload = CabinetChecksum(block + header, static_cast<std::uint32_t>(n), 0);
        EXPECT_EQ(ParseCabinet(cab).blocks[0][0].checksum,
                  CabinetChecksum(block + CAB_DATA_PAYLOAD_SIZE, header - CAB_DATA_PAYLOAD_SIZE, payload))
            << n;
    }
}

TEST(CabWriter, MszipBlocksReferToThePreviousBlock) {
    // The second block repeats the second half of the first: with the first block as history it
    // shrinks to almost nothing.
    auto data = RandomBytes(CAB_MAX_BLOCK_SIZE, 1);
    // Appends the second half of the data again, so the input is one and a half blocks and the
    // second block equals the last half of the first.
    data.insert(data.end(), data.begin() + CAB_MAX_BLOCK_SIZE / 2, data.end());
    CabinetSet set;
    std::string error;
    ASSERT_TRUE(WriteCabinetSet({Folder(Mszip, {File("twice.bin", data)})}, {}, set, error));
    const auto c = ParseCabinet(set.cabinets[0]);
    ASSERT_EQ(c.blocks[0].size(), 2u);
    EXPECT_LE(c.blocks[0][0].payload, CAB_MAX_BLOCK_SIZE + 7); // never more than one stored deflate block
    // Random data does not compress on its own, so a second payload under 200 bytes means its
    // matches reach back into the first block.
    EXPECT_LT(c.blocks[0][1].payload, 200);
}

TEST(CabWriter, RefusesWhatCannotBeWritten) {
    // Builds one stored folder of n empty files, all named f.
    const auto manyFiles = [](std::size_t n) {
        CabFolderSpec folder = Folder(Stored, {});
        folder.files.assign(n, File("f", {}));
        return std::vector<CabFolderSpec>{folder};
    };
    struct Case {
        const char* what;
        std::vector<CabFolderSpec> folders;
        CabWriterOptions options;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"long name", {Folder(Stored, {File(std::string(256, 'n'), {})})}, {}, "file name must be 1 to 255"},
        {"empty name", {Folder(Stored, {File("", {})})}, {}, "file name must be 1 to 255"},
        {"tiny cabinets",
         {Folder(Stored, {File("a", RandomBytes(100, 1))})},
         Opt([](CabWriterOptions& o) { o.maxCabinetSize = 60; }),
         "cabinet size too small"},
        {"block over three cabinets",
         {Folder(Stored, {File("a", RandomBytes(3000, 1))})},
         Opt([](CabWriterOptions& o) {
             // The split points 100 and 200 fall inside the first block of a 3000-byte file, which
             // would then span three cabinets.
             o.splitPoints = {100, 200};
         }),
         "more than two cabinets"},
        {"block size", {}, Opt([](CabWriterOptions& o) { o.blockSize = 32769; }), "block size"},
        {"too many files", manyFiles(CAB_FIRST_SPECIAL_FOLDER + 1), {}, "65533 files, more than the 65532"},
        {"too many folders",
         std::vector<CabFolderSpec>(CAB_FIRST_SPECIAL_FOLDER + 1, Folder(Stored, {})),
         {},
         "65533 folders, more than the 65532"},
    };
    for (const Case& c : cases) {
        CabinetSet set;
        std::string error;
        EXPECT_FALSE(WriteCabinetSet(c.folders, c.options, set, error)) << c.what;
        // Messages are matched as substrings, so they may carry more text.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    CabinetSet set;
    std::string error;
    // The bounds themselves pass: a 255-character name and exactly CAB_FIRST_SPECIAL_FOLDER files.
    EXPECT_TRUE(WriteCabinetSet({Folder(Stored, {File(std::string(255, 'n'), {})})}, {}, set, error))
        << error;
    EXPECT_TRUE(WriteCabinetSet(manyFiles(CAB_FIRST_SPECIAL_FOLDER), {}, set, error)) << error;
}

// The streaming writer, reading each file from disk as it packs it, writes the bytes the two-pass
// writer writes from memory (a size limit no cabinet reaches sends the input through the latter).
TEST(CabStreamWriter, WritesWhatTheTwoPassWriterWrites) {
    std::vector<WriterCase> cases;
    // Only cases that fit one cabinet are kept, since the streaming output is compared with a
    // single cabinet.
    for (WriterCase& c : zvtest::WriterCases())
        if (c.minCabinets == 1) cases.push_back(std::move(c));
    // Sets window bits and encoder level on a folder made by Folder.
    const auto window = [](CabCompression method, unsigned bits, EncoderLevel level, auto files) {
        CabFolderSpec f = Folder(method, std::move(files));
        f.windowBits = bits;
        f.level = level;
        return f;
    };
    // Covers lzx at 15 and 21 bits and quantum at 12, with both levels, across 32768-byte blocks.
    // The first folder has empty files at both ends.
    cases.push_back({"lzx and quantum across blocks, empty files first and last",
                     {window(CabCompression::Lzx, 15, EncoderLevel::Fast,
                             std::vector<CabFileSpec>{File("e0", {}), File("t.txt", TextBytes(80000, 40)),
                                                      File("r.bin", RandomBytes(32768, 41)), File("e1", {})}),
                      window(CabCompression::Quantum, 12, EncoderLevel::Best,
                             std::vector<CabFileSpec>{File("q.txt", TextBytes(40000, 42))}),
                      window(CabCompression::Lzx, 21, EncoderLevel::Best,
                             std::vector<CabFileSpec>{File("b.txt", TextBytes(70000, 43))})},
                     Opt([](CabWriterOptions& o) { o.blockSize = 32768; })});
    // With 1000-byte blocks, file a ends exactly at the end of the third block.
    cases.push_back({"small blocks, a file ending on a block boundary",
                     {Folder(Mszip, {File("a", TextBytes(3000, 44)), File("b", TextBytes(1000, 45)),
                                     File("c", RandomBytes(2500, 46))})},
                     Opt([](CabWriterOptions& o) { o.blockSize = 1000; })});
    zvtest::TempDir dir;
    for (const WriterCase& c : cases) {
        CabWriterOptions twoPass = c.options;
        twoPass.maxCabinetSize = 0xFFFFFFFFu;
        CabinetSet expected;
        std::string error;
        ASSERT_TRUE(WriteCabinetSet(c.folders, twoPass, expected, error)) << c.name << ": " << error;
        ASSERT_EQ(expected.cabinets.size(), 1u) << c.name;

        // Each file's bytes move to its own file on disk: source and sourceSize are set and data
        // is emptied, so the streaming writer can only read them from disk. n numbers the files
        // across all folders.
        std::vector<CabFolderSpec> fromDisk = c.folders;
        int n = 0;
        for (CabFolderSpec& folder : fromDisk)
            for (CabFileSpec& f : folder.files) {
                f.source = dir / ("f" + std::to_string(n++));
                zvtest::WriteFile(f.source, f.data);
                f.sourceSize = f.data.size();
                f.data.clear();
            }
        MemoryCabinetSink sink;
        CabinetLayout layout;
        // The streaming writer gets the case's own options, not twoPass. It must still give the
        // same bytes and the same file entry, block and folder offsets.
        ASSERT_TRUE(WriteCabinetStream(fromDisk, c.options, sink, error, &layout)) << c.name << ": " << error;
        EXPECT_EQ(sink.bytes, expected.cabinets[0]) << c.name;
        EXPECT_EQ(layout.fileEntries, expected.layouts[0].fileEntries) << c.name;
        EXPECT_EQ(layout.dataBlocks, expected.layouts[0].dataBlocks) << c.name;
        EXPECT_EQ(layout.firstFolderEntry, expected.layouts[0].firstFolderEntry) << c.name;
    }
}

// A file that is gone, shorter or longer when its bytes are read is refused (reported, error left empty).
TEST(CabStreamWriter, RefusesAFileThatChangedSinceItWasFound) {
    struct Case {
        const char* what;
        std::size_t sizeOnDisk; // the file is 1000 bytes when found; SIZE_MAX: removed
    };
    const Case cases[] = {{"shorter", 999}, {"longer", 1001}, {"emptied", 0}, {"removed", SIZE_MAX}};
    zvtest::TempDir dir;
    for (const Case& c : cases) {
        CabFileSpec f;
        f.name = "f.bin";
        f.source = dir / "f.bin";
        f.sourceSize = 1000;
        // The temporary folder is shared by all cases, so any file left by the previous case is
        // removed first. For the removed case nothing is written back.
        std::remove(f.source.c_str());
        if (c.sizeOnDisk != SIZE_MAX) zvtest::WriteFile(f.source, RandomBytes(c.sizeOnDisk, 1));
        MemoryCabinetSink sink;
        // Preset to some text so the check below shows that the writer empties the error.
        std::string error = "not cleared";
        // The changed file comes second in its folder, after 40000 bytes of text.
        EXPECT_FALSE(
            WriteCabinetStream({Folder(Mszip, {File("a.txt", TextBytes(40000, 2)), f})}, {}, sink, error))
            << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST(CabMethod, CompressArgumentsNameMethodWindowAndLevel) {
    constexpr auto Fast = EncoderLevel::Fast, Best = EncoderLevel::Best;
    // Defaults in the table: 21 window bits for lzx and quantum, 0 for none and mszip, and Fast
    // when no level is given.
    struct Case {
        const char* text;
        CabCompression compression;
        unsigned windowBits;
        EncoderLevel level;
    } accepted[] = {
        {"none", CabCompression::Stored, 0, Fast},
        {"mszip", CabCompression::Mszip, 0, Fast},
        {"mszip:best", CabCompression::Mszip, 0, Best},
        {"mszip:fast", CabCompression::Mszip, 0, Fast},
        {"lzx", CabCompression::Lzx, 21, Fast},
        {"lzx:15", CabCompression::Lzx, 15, Fast},
        {"lzx:21:best", CabCompression::Lzx, 21, Best},
        {"lzx:16:fast", CabCompression::Lzx, 16, Fast},
        {"lzx:best", CabCompression::Lzx, 21, Best},
        {"quantum", CabCompression::Quantum, 21, Fast},
        {"quantum:10:best", CabCompression::Quantum, 10, Best},
        {"quantum:fast", CabCompression::Quantum, 21, Fast},
    };
    for (const Case& c : accepted) {
        CabMethod m;
        ASSERT_TRUE(ParseCabMethod(c.text, m)) << c.text;
        EXPECT_EQ(m.compression, c.compression) << c.text;
        EXPECT_EQ(m.windowBits, c.windowBits) << c.text;
        EXPECT_EQ(m.level, c.level) << c.text;
    }
    // These are refused: a window out of range or with a leading zero, an empty part, a level not
    // last or written in capitals, more than one level, window bits on mszip, anything after none,
    // and capital method names.
    for (const char* text :
         {"zip", "lzx:", "lzx:14", "lzx:22", "lzx:021", "lzx::best", "lzx:21:", "lzx:21:Best", "lzx:best:21",
          "lzx:21:best:x", "lzx:fast:best", "quantum:9", "quantum:22", "mszip:15", "mszip:", "mszip:best:x",
          "none:21", "none:fast", "LZX"}) {
        CabMethod m;
        EXPECT_FALSE(ParseCabMethod(text, m)) << text;
    }
}

TEST(CabWriter, DosDateTimeRoundTripsInLocalTime) {
    std::uint16_t date, time;
    // The date and time go to time_t and back in local time. The 30 seconds are even, as DOS time
    // keeps seconds in units of two.
    const std::time_t t = FromDosDateTime(DosDate(2023, 6, 15), DosTime(13, 45, 30));
    ToDosDateTime(t, date, time);
    EXPECT_EQ(date, DosDate(2023, 6, 15));
    EXPECT_EQ(time, DosTime(13, 45, 30));
    // An earlier time is clamped to the first DOS date with time 0.
    ToDosDateTime(0, date, time); // 1970 lies before the DOS epoch
    EXPECT_EQ(date, DosDate(1980, 1, 1));
    EXPECT_EQ(time, 0);
}

} // namespace
