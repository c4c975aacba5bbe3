// Guards the cabinet reader: it extracts what the cabinet writer wrote (stored and MSZIP folders,
// reserves, checksums, names, attributes, sets that span cabinets), sends its notifications in the
// documented order with the documented fields, and records the right error for each damaged cabinet or
// refusing receiver, leaving no handle open and no memory allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cab_writer.h"
#include "cabinet_checksum.h"
#include "reader_harness.h"
#include "test_data.h"

namespace {

using cabtest::CopyOnce;
using cabtest::Harness;
using cabtest::Noise;
using cabtest::TextLike;
using zvpack::CabCompression;
using zvpack::CabFileSpec;
using zvpack::CabFolderSpec;
using zvpack::CabWriterOptions;
using Bytes = std::vector<std::uint8_t>;
using Folders = std::vector<CabFolderSpec>;

// The harness is one shared object that holds the fake files, notes, counters and answers. Every
// test and every case resets it first.
Harness& H() {
    return Harness::Get();
}
// Harness files are keyed by this directory followed by a cabinet name, and the same prefix is
// passed to the copy as the cabinet path.
const char* const kPath = "cab\\";

CabFileSpec File(std::string name, Bytes data, std::uint16_t attributes = CAB_ATTRIBUTE_ARCHIVE) {
    CabFileSpec f;
    f.name = std::move(name);
    f.data = std::move(data);
    f.attributes = attributes;
    return f;
}
CabFolderSpec Folder(CabCompression c, std::vector<CabFileSpec> files) {
    CabFolderSpec f;
    f.compression = c;
    f.files = std::move(files);
    return f;
}

// A writer failure is reported with EXPECT, so the test goes on with whatever set it got.
zvpack::CabinetSet Write(const Folders& folders, const CabWriterOptions& options = {}) {
    zvpack::CabinetSet set;
    std::string error;
    EXPECT_TRUE(zvpack::WriteCabinetSet(folders, options, set, error)) << error;
    return set;
}
// Writes a single cabinet as cab\test.cab and returns its layout.
zvpack::CabinetLayout Put(const Folders& folders, const CabWriterOptions& options = {}) {
    auto set = Write(folders, options);
    EXPECT_EQ(set.cabinets.size(), 1u);
    // This replaces any earlier cab\test.cab, so each case reads only the cabinet it just wrote.
    H().files[std::string(kPath) + "test.cab"] = set.cabinets[0];
    return set.layouts[0];
}
// It returns a reference, so byte patches change the very cabinet the reader will open.
Bytes& Cabinet() {
    return H().files[std::string(kPath) + "test.cab"];
}
void Patch16(Bytes& b, std::size_t at, unsigned v) {
    cabinet_detail::PutLe16(&b[at], v);
}

// The same two files appear in an MSZIP folder here and a stored folder below. Later checks build
// a fixture again and compare against its data, relying on TextLike giving the same bytes for the
// same arguments.
Folders TwoMszipFiles() {
    return {Folder(CabCompression::Mszip,
                   {File("one.txt", TextLike(5000, 1)), File("two.txt", TextLike(3000, 2))})};
}
Folders TwoStoredFiles() {
    return {Folder(CabCompression::Stored,
                   {File("one.txt", TextLike(5000, 1)), File("two.txt", TextLike(3000, 2))})};
}

// Every file must be extracted byte for byte. extractOrder must equal folder order, then file
// order.
void ExpectExtracted(const Folders& folders) {
    std::vector<std::string> names;
    for (const auto& folder : folders)
        for (const auto& f : folder.files) {
            names.push_back(f.name);
            ASSERT_TRUE(H().extracted.count(f.name)) << f.name;
            EXPECT_TRUE(H().extracted[f.name] == f.data) << f.name;
        }
    EXPECT_EQ(H().extractOrder, names);
}

class Reader : public ::testing::Test {
  protected:
    void SetUp() override { H().Reset(); }
    // Leaks are checked after every test. Tests that loop over cases also check inside the loop,
    // because TearDown sees only the last case.
    void TearDown() override {
        EXPECT_EQ(H().OpenHandles(), 0u) << "a cabinet or output handle was left open";
        EXPECT_EQ(H().liveAllocations, 0) << "memory was left allocated";
    }
};

// The checksum rule spelled out byte by byte: a byte of a complete group lands in its little-endian
// place; the tail bytes are shifted in, the first one ending up most significant.
std::uint32_t ChecksumByBytes(const std::uint8_t* p, std::uint32_t n, std::uint32_t seed) {
    // Worked example with "abcde": the group abcd gives 0x64636261, and the tail 'e' is shifted by
    // 8·(5−1−4) = 0. XORed together they give 0x64636204. With "abc" there is no whole group, so
    // a, b and c shift by 16, 8 and 0 to give 0x00616263.
    std::uint32_t sum = seed;
    const std::uint32_t whole = n / 4 * 4;
    for (std::uint32_t i = 0; i < whole; ++i)
        sum ^= static_cast<std::uint32_t>(p[i]) << (8 * (i % 4));
    for (std::uint32_t i = whole; i < n; ++i)
        sum ^= static_cast<std::uint32_t>(p[i]) << (8 * (n - 1 - i));
    return sum;
}

TEST(CabinetChecksum, TakesTheTailBigEndian) {
    EXPECT_EQ(CabinetChecksum("abc", 3, 0), 0x00616263u);
    EXPECT_EQ(CabinetChecksum("abcd", 4, 0), 0x64636261u);
    EXPECT_EQ(CabinetChecksum("abcde", 5, 0), 0x64636204u);
    const Bytes data = Noise(64, 3);
    // Lengths 0 to 11 with a nonzero seed cover every tail length from 0 to 3 over whole groups.
    for (std::uint32_t n = 0; n < 12; ++n)
        EXPECT_EQ(CabinetChecksum(data.data(), n, 0x12345678u), ChecksumByBytes(data.data(), n, 0x12345678u))
            << n;
}

TEST_F(Reader, ExtractsWhatTheWriterWrote) {
    Bytes big = TextLike(150000, 3);
    const Bytes noise = Noise(40000, 4);
    // 40000 Noise bytes are put inside 150000 TextLike bytes, making a 190000-byte file whose
    // blocks are not all of one kind.
    big.insert(big.begin() + 70000, noise.begin(), noise.end());
    CabWriterOptions reserves;
    reserves.headerReserve = 20;
    reserves.folderReserve = 5;
    reserves.dataReserve = 3;
    reserves.reserveFill = 0x5A;
    CabWriterOptions largestHeaderReserve; // 0xFFFF, also the value a kept size could be mistaken for
    largestHeaderReserve.headerReserve = 0xFFFF;
    CabWriterOptions noChecksums;
    noChecksums.checksums = false;
    CabWriterOptions smallBlocks;
    smallBlocks.blockSize = 1000;
    struct Case {
        const char* name;
        Folders folders;
        CabWriterOptions options;
    } cases[] = {
        {"stored folder", TwoStoredFiles(), {}},
        {"MSZIP folder of many blocks",
         {Folder(CabCompression::Mszip, {File("big.bin", big), File("after.txt", TextLike(9000, 5))})},
         {}},
        {"stored and MSZIP folders mixed",
         {Folder(CabCompression::Mszip, {File("a.txt", TextLike(40000, 6))}),
          Folder(CabCompression::Stored, {File("b.bin", Noise(50000, 7)), File("c.txt", TextLike(10, 8))}),
          Folder(CabCompression::Mszip, {File("d.txt", TextLike(70000, 9))})},
         {}},
        {"reserve areas", TwoMszipFiles(), reserves},
        {"header reserve of 65535 bytes", TwoStoredFiles(), largestHeaderReserve},
        {"no checksums", TwoMszipFiles(), noChecksums},
        {"blocks smaller than 32 KiB", {Folder(CabCompression::Mszip, {File("big.bin", big)})}, smallBlocks},
        {"long names and folder parts",
         {Folder(CabCompression::Stored, {File(std::string(255, 'n'), TextLike(100, 1)),
                                          File("dir\\sub dir\\file.txt", TextLike(200, 2))})},
         {}},
        {"empty files among others",
         {Folder(CabCompression::Mszip,
                 {File("empty1", {}), File("x.txt", TextLike(3000, 1)), File("empty2", {})})},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the harness so that files, notes and counters from the previous case
        // cannot leak into it.
        H().Reset();
        Put(c.folders, c.options);
        const auto result = CopyOnce("test.cab", kPath);
        ASSERT_TRUE(result.ok) << "error " << result.error.code;
        // A successful copy must leave the error record untouched.
        EXPECT_EQ(result.error.seen, 0);
        ExpectExtracted(c.folders);
        EXPECT_EQ(H().OpenHandles(), 0u);
        EXPECT_EQ(H().liveAllocations, 0);
    }
}

TEST_F(Reader, NotifiesInOrderWithTheFileFields) {
    CabWriterOptions options;
    options.setId = 0x1234;
    Folders folders = TwoStoredFiles();
    folders[0].files[1].date = zvpack::DosDate(2001, 2, 3);
    folders[0].files[1].time = zvpack::DosTime(4, 5, 6);
    folders[0].files[1].attributes = 0x21;
    const auto layout = Put(folders, options);
    ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);

    // The expected order is cabinet info, one enumerate, a copy and close pair per file, and a
    // final enumerate. So notes[4] and notes[5] are the copy and close for the second file.
    EXPECT_EQ(H().Kinds(),
              (std::vector<std::int32_t>{CAB_NOTE_CABINET_INFO, CAB_NOTE_ENUMERATE, CAB_NOTE_COPY_FILE,
                                         CAB_NOTE_CLOSE_FILE, CAB_NOTE_COPY_FILE, CAB_NOTE_CLOSE_FILE,
                                         CAB_NOTE_ENUMERATE}));
    const auto info = H().notes[0];
    EXPECT_EQ(info.setId, 0x1234);
    EXPECT_EQ(info.cabinetIndex, 0);
    EXPECT_EQ(info.text1, "");
    EXPECT_EQ(info.text3, kPath);

    const auto enumerate = H().NotesOf(CAB_NOTE_ENUMERATE);
    // The first enumerate's size field carries the offset of the first file entry from the
    // writer's layout.
    EXPECT_EQ(enumerate[0].size, static_cast<std::int32_t>(layout.fileEntries[0]));
    EXPECT_EQ(enumerate[0].folderIndex, 2);
    EXPECT_EQ(enumerate[0].setId, 0x1234);
    EXPECT_EQ(enumerate[1].folderIndex, 0);

    const auto copy = H().notes[4];
    EXPECT_EQ(copy.size, 3000);
    EXPECT_EQ(copy.text1, "two.txt");
    EXPECT_EQ(copy.text2, "");
    EXPECT_EQ(copy.date, zvpack::DosDate(2001, 2, 3));
    EXPECT_EQ(copy.time, zvpack::DosTime(4, 5, 6));
    EXPECT_EQ(copy.attributes, 0x21);
    EXPECT_EQ(copy.folderIndex, 0);
    const auto close = H().notes[5];
    EXPECT_EQ(close.text1, "two.txt");
    // The close note gives back the output handle that the harness opened on the copy.
    EXPECT_NE(close.fileHandle, 0);
    EXPECT_EQ(close.attributes, 0x21);
    EXPECT_EQ(close.date, copy.date);
}

TEST_F(Reader, EmptyCabinetSendsOneEnumerate) {
    Put({});
    ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);
    EXPECT_EQ(H().Kinds(), (std::vector<std::int32_t>{CAB_NOTE_CABINET_INFO, CAB_NOTE_ENUMERATE}));
}

// 0x40 is cleared from the close note's attributes and reported as size 1. For example, 0x61
// becomes 0x21 with size 1, and 0x07 stays 0x07 with size 0. The copy note keeps the stored value.
TEST_F(Reader, RunAfterExtractionIsReportedThroughTheCloseSize) {
    struct Case {
        std::uint16_t stored, reported;
        std::int32_t size;
    } cases[] = {{0x20, 0x20, 0}, {0x40, 0x00, 1}, {0x61, 0x21, 1}, {0x07, 0x07, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        H().Reset();
        Put({Folder(CabCompression::Stored, {File("f", TextLike(10, 1), c.stored)})});
        ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);
        const auto close = H().NotesOf(CAB_NOTE_CLOSE_FILE);
        ASSERT_EQ(close.size(), 1u);
        EXPECT_EQ(close[0].attributes, c.reported);
        EXPECT_EQ(close[0].size, c.size);
        EXPECT_EQ(H().NotesOf(CAB_NOTE_COPY_FILE)[0].attributes, c.stored);
    }
}

TEST_F(Reader, EmptyFileReadsNoFolder) {
    // The folder's method is refused: reading it at all would fail the copy.
    Folders folders = {Folder(CabCompression::Stored, {File("empty", {})})};
    // Type word 4 is refused as a method, as the error cases show. The copy succeeds only if an
    // empty file never opens its folder.
    folders[0].typeWord = 4;
    Put(folders);
    ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);
    EXPECT_EQ(H().Kinds(),
              (std::vector<std::int32_t>{CAB_NOTE_CABINET_INFO, CAB_NOTE_ENUMERATE, CAB_NOTE_COPY_FILE,
                                         CAB_NOTE_CLOSE_FILE, CAB_NOTE_ENUMERATE}));
    EXPECT_TRUE(H().extracted["empty"].empty());
}

TEST_F(Reader, FileBeforeTheCurrentBlockRestartsItsFolder) {
    // Two files of equal entry size, each over a block long, listed in folder order or reversed.
    const Folders folders = {Folder(CabCompression::Mszip,
                                    {File("a.bin", TextLike(50000, 1)), File("b.bin", TextLike(50000, 2))})};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        H().Reset();
        const auto layout = Put(folders);
        if (reversed) {
            Bytes& cab = Cabinet();
            // The two entries have the same size, because the names are equally long. So the entry
            // bytes can be swapped in place: a's bytes are saved, b's are copied over them, and
            // a's are written at b.
            const std::size_t a = layout.fileEntries[0], b = layout.fileEntries[1], size = b - a;
            Bytes first(cab.begin() + a, cab.begin() + b);
            std::copy(cab.begin() + b, cab.begin() + b + size, cab.begin() + a);
            std::copy(first.begin(), first.end(), cab.begin() + b);
        }
        ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);
        EXPECT_EQ(H().extracted["a.bin"], folders[0].files[0].data);
        EXPECT_EQ(H().extracted["b.bin"], folders[0].files[1].data);
        int firstBlockReads = 0;
        for (const auto& read : H().reads)
            firstBlockReads += read.position == layout.dataBlocks[0];
        // Reversed, b.bin comes first and is decoded past the first block. a.bin then lies before
        // the current block, so the folder restarts and its first block is read a second time.
        EXPECT_EQ(firstBlockReads, reversed ? 2 : 1);
    }
}

TEST_F(Reader, PassesOverFilesItIsNotToExtract) {
    struct Case {
        const char* name;
        std::function<void(const zvpack::CabinetLayout&)> change;
        std::vector<std::string> extracted;
        std::size_t copyNotes;
    } cases[] = {
        {"folder index equal to the folder count",
         [](const zvpack::CabinetLayout& l) { Patch16(Cabinet(), l.fileEntries[0] + CAB_FILE_FOLDER, 1); },
         {"two.txt"},
         1},
        {"copy answer 0",
         [](const zvpack::CabinetLayout&) {
             // A copy answer of 0 skips one.txt after its copy note, so two copy notes are
             // expected.
             H().answer = [](std::int32_t kind, CabinetNotification* n) {
                 return kind == CAB_NOTE_COPY_FILE && std::string(n->text1) == "one.txt" ? 0
                                                                                         : Harness::kDefault;
             };
         },
         {"two.txt"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H().Reset();
        c.change(Put(TwoMszipFiles()));
        ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);
        EXPECT_EQ(H().extractOrder, c.extracted);
        EXPECT_EQ(H().extracted["two.txt"], TwoMszipFiles()[0].files[1].data);
        EXPECT_EQ(H().NotesOf(CAB_NOTE_COPY_FILE).size(), c.copyNotes);
    }
}

TEST_F(Reader, UncheckedBlockIsNotVerified) {
    CabWriterOptions options;
    options.checksums = false;
    const auto layout = Put(TwoStoredFiles(), options);
    // The first payload byte of a stored folder is the first byte of one.txt. With checksums off,
    // the flipped byte must come through unchanged instead of failing the copy.
    Cabinet()[layout.dataBlocks[0] + CAB_DATA_HEADER_SIZE] ^= 0xFF;
    ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);
    Bytes expected = TwoStoredFiles()[0].files[0].data;
    expected[0] ^= 0xFF;
    EXPECT_EQ(H().extracted["one.txt"], expected);
}

// A damaged cabinet or a refusing receiver, and the error the copy must end with.
struct ErrorCase {
    const char* name;
    std::function<void()> setup;
    std::int32_t code;
    std::int32_t detail = 0;
    const char* path = kPath;
};

// Patches the first data block of a fresh fixture and repairs its checksum.
std::function<void()> PatchFirstBlock(Folders folders, std::function<void(Bytes&, std::size_t block)> patch) {
    return [=] {
        const auto layout = Put(folders);
        patch(Cabinet(), layout.dataBlocks[0]);
        // The checksum is recomputed so that only the patched field, not a checksum mismatch,
        // decides the error.
        zvpack::RecomputeDataBlockChecksum(Cabinet(), layout.dataBlocks[0], layout.dataReserve);
    };
}

std::function<void()> Answer(std::int32_t onKind, std::int32_t answer) {
    return [=] {
        Put(TwoMszipFiles());
        H().answer = [=](std::int32_t kind, CabinetNotification* n) {
            if (kind != onKind) return Harness::kDefault;
            // Before the chosen answer is returned, the default close runs so the output handle is
            // closed, and the leak checks still hold when the close is refused.
            if (kind == CAB_NOTE_CLOSE_FILE) H().DefaultAnswer(kind, n); // close and keep the output
            return answer;
        };
    };
}

std::vector<ErrorCase> ErrorCases() {
    CabWriterOptions reserve;
    reserve.headerReserve = 100;
    // Both type words are refused as methods, so both expect CAB_ERR_METHOD.
    Folders methodFour = TwoStoredFiles(), methodNone = TwoStoredFiles();
    methodFour[0].typeWord = 4;
    methodNone[0].typeWord = 15;
    return {
        {"missing cabinet", [] {}, CAB_ERR_NO_CABINET_FILE},
        {"path longer than 256 characters", [] { Put(TwoStoredFiles()); }, CAB_ERR_NO_CABINET_FILE, 0,
         "a\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\\"},
        {"short fixed header",
         [] {
             Put(TwoStoredFiles());
             // Cutting the cabinet to 35 bytes leaves the fixed header incomplete.
             Cabinet().resize(35);
         },
         CAB_ERR_NOT_A_CABINET},
        {"wrong signature",
         [] {
             Put(TwoStoredFiles());
             Cabinet()[0] = 'N';
         },
         CAB_ERR_NOT_A_CABINET},
        {"version 1.4",
         [] {
             Put(TwoStoredFiles());
             Cabinet()[CAB_HEADER_VERSION] = 4; // the minor version byte
         },
         CAB_ERR_VERSION, 0x0104},
        {"reserve sizes cut off",
         [=] {
             Put(TwoStoredFiles(), reserve);
             // With a reserve, four bytes of sizes follow the 36-byte header. Cutting to 38 bytes
             // leaves only half of them.
             Cabinet().resize(38);
         },
         CAB_ERR_NOT_A_CABINET},
        {"header reserve area cut off",
         [=] {
             Put(TwoStoredFiles(), reserve);
             // This keeps the 36-byte header and its 4 reserve-size bytes, but only 50 of the 100
             // header reserve bytes.
             Cabinet().resize(36 + 4 + 50);
         },
         CAB_ERR_NOT_A_CABINET},
        {"name of 256 characters",
         [] {
             const auto layout = Put({Folder(CabCompression::Stored, {File(std::string(255, 'n'), {1})})});
             // The 255-character name's terminator sits at entry + entry size + 255. Overwriting
             // it with 'n' makes the name run to at least 256 characters.
             Cabinet()[layout.fileEntries[0] + CAB_FILE_ENTRY_SIZE + 255] = 'n';
         },
         CAB_ERR_CORRUPT},
        {"name cut off by the end of the file",
         [] {
             const auto layout = Put(TwoStoredFiles());
             // The cabinet ends 3 bytes into the second file's name, so that name has no
             // terminator.
             Cabinet().resize(layout.fileEntries[1] + CAB_FILE_ENTRY_SIZE + 3);
         },
         CAB_ERR_CORRUPT},
        {"file list past the end",
         [] {
             Put(TwoStoredFiles());
             Patch16(Cabinet(), 16, static_cast<unsigned>(Cabinet().size() + 100));
         },
         CAB_ERR_CORRUPT},
        {"data block cut off",
         [] {
             const auto layout = Put(TwoStoredFiles());
             // The cabinet ends 100 bytes into the first data block.
             Cabinet().resize(layout.dataBlocks[0] + 100);
         },
         CAB_ERR_CORRUPT},
        {"checksum mismatch",
         [] {
             const auto layout = Put(TwoStoredFiles());
             // One payload bit is flipped and the checksum is not repaired.
             Cabinet()[layout.dataBlocks[0] + CAB_DATA_HEADER_SIZE] ^= 1;
         },
         CAB_ERR_CORRUPT},
        {"payload larger than the compressed buffer",
         PatchFirstBlock(TwoStoredFiles(),
                         [](Bytes& cab, std::size_t block) { Patch16(cab, block + 4, 32769); }),
         CAB_ERR_CORRUPT},
        {"method 4", [=] { Put(methodFour); }, CAB_ERR_METHOD},
        {"method 15", [=] { Put(methodNone); }, CAB_ERR_METHOD},
        {"stored block size differs from its payload",
         PatchFirstBlock(TwoStoredFiles(),
                         [](Bytes& cab, std::size_t block) { Patch16(cab, block + 6, 7999); }),
         CAB_ERR_DECODE},
        {"MSZIP block without CK",
         PatchFirstBlock(TwoMszipFiles(),
                         [](Bytes& cab, std::size_t block) { cab[block + CAB_DATA_HEADER_SIZE + 1] = 'X'; }),
         CAB_ERR_DECODE},
        {"MSZIP block shorter than its size field",
         PatchFirstBlock(TwoMszipFiles(),
                         [](Bytes& cab, std::size_t block) { Patch16(cab, block + 6, 8001); }),
         CAB_ERR_DECODE},
        {"output file full",
         [] {
             Put(TwoMszipFiles());
             H().writeLimit = 10;
         },
         CAB_ERR_OUTPUT},
        {"close answer 0", Answer(CAB_NOTE_CLOSE_FILE, 0), CAB_ERR_OUTPUT},
        {"close answer -1", Answer(CAB_NOTE_CLOSE_FILE, -1), CAB_ERR_ABORTED},
        {"copy answer -1", Answer(CAB_NOTE_COPY_FILE, -1), CAB_ERR_ABORTED},
        {"cabinet info answer -1", Answer(CAB_NOTE_CABINET_INFO, -1), CAB_ERR_ABORTED},
        {"enumerate answer -1", Answer(CAB_NOTE_ENUMERATE, -1), CAB_ERR_ABORTED},
        {"enumerate answer that cannot be applied",
         [] {
             Put(TwoMszipFiles());
             H().answer = [](std::int32_t kind, CabinetNotification* n) {
                 // An enumerate answer that leaves a negative size cannot be applied, so the copy
                 // aborts.
                 if (kind == CAB_NOTE_ENUMERATE) n->size = -5;
                 return Harness::kDefault;
             };
         },
         CAB_ERR_ABORTED},
    };
}

TEST_F(Reader, RecordsTheErrorOfEachFault) {
    for (const auto& c : ErrorCases()) {
        SCOPED_TRACE(c.name);
        H().Reset();
        c.setup();
        // Each fault must record exactly one error, and must leave no open handle or live
        // allocation even though the copy failed.
        const auto result = CopyOnce("test.cab", c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.code, c.code);
        EXPECT_EQ(result.error.detail, c.detail);
        EXPECT_EQ(result.error.seen, 1);
        EXPECT_EQ(H().OpenHandles(), 0u);
        EXPECT_EQ(H().liveAllocations, 0);
    }
}

TEST_F(Reader, OversizedPayloadIsRefusedBeforeItIsRead) {
    PatchFirstBlock(TwoStoredFiles(),
                    [](Bytes& cab, std::size_t block) { Patch16(cab, block + 4, 32769); })();
    EXPECT_EQ(CopyOnce("test.cab", kPath).error.code, CAB_ERR_CORRUPT);
    // No read may ask for the patched count. The size field must be refused before any read of
    // that length.
    for (const auto& read : H().reads)
        EXPECT_NE(read.count, 32769u);
}

TEST_F(Reader, EveryFailedAllocationRecordsError5) {
    Put({Folder(CabCompression::Mszip, {File("a", TextLike(40000, 1))}),
         Folder(CabCompression::Stored, {File("b", TextLike(100, 2))})},
        [] {
            CabWriterOptions o;
            o.headerReserve = 8;
            return o;
        }());
    // The allocation at index failAt fails, counting from 0 upward, until a copy gets through.
    // Every failed run must give CAB_ERR_NO_MEMORY and free all it took, and success must need
    // more than 5 allocations.
    for (long failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        H().failAllocation = failAt;
        H().allocations = 0;
        const auto result = CopyOnce("test.cab", kPath);
        EXPECT_EQ(H().liveAllocations, 0);
        if (result.ok) {
            ASSERT_GT(failAt, 5) << "fewer allocations than expected";
            break;
        }
        EXPECT_EQ(result.error.code, CAB_ERR_NO_MEMORY);
    }
}

TEST_F(Reader, CodecIsKeptWhileTheTypeWordStaysTheSame) {
    // Three MSZIP folders; the middle one differs only in window bits, which MSZIP does not read.
    struct Case {
        const char* name;
        std::uint16_t middle;
        long codecsCreated;
    } cases[] = {{"same word", 0x0001, 1}, {"window bits differ", 0x0F01, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H().Reset();
        Folders folders = {Folder(CabCompression::Mszip, {File("a", TextLike(1000, 1))}),
                           Folder(CabCompression::Mszip, {File("b", TextLike(1000, 2))}),
                           Folder(CabCompression::Mszip, {File("c", TextLike(1000, 3))})};
        folders[1].typeWord = c.middle;
        Put(folders);
        const long before = H().allocations;
        ASSERT_TRUE(CopyOnce("test.cab", kPath).ok);
        ExpectExtracted(folders);
        // Every codec takes four allocations (handle, state, two buffers); the context, its two
        // buffers and nothing else are the rest.
        EXPECT_EQ(H().allocations - before, 3 + 4 * c.codecsCreated);
    }
}

TEST_F(Reader, IsCabinetReadsTheFixedHeader) {
    CabWriterOptions options;
    options.setId = 77;
    options.headerReserve = 4;
    const Bytes cab = Write(TwoStoredFiles(), options).cabinets[0];
    struct Case {
        const char* name;
        std::function<void(Bytes&)> patch;
        bool result;
        std::int32_t code;
    } cases[] = {
        {"valid", [](Bytes&) {}, true, 0},
        {"short", [](Bytes& b) { b.resize(35); }, false, 0},
        {"wrong signature", [](Bytes& b) { b[3] = 'G'; }, false, 0},
        {"version 1.4", [](Bytes& b) { b[CAB_HEADER_VERSION] = 4; }, false, CAB_ERR_VERSION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H().Reset();
        Bytes b = cab;
        c.patch(b);
        H().files["x"] = b;
        CabinetError error = {};
        CabinetReader* r = H().Create(&error);
        const std::int32_t handle = H().OpenFile("x");
        CabinetSummary summary = {};
        EXPECT_EQ(CabinetIsCabinet(r, handle, &summary), c.result);
        EXPECT_EQ(error.code, c.code);
        // Only the version case sets an error, with detail 0x0104. A short cabinet or a wrong
        // signature just answers false.
        EXPECT_EQ(error.detail, c.code ? 0x0104 : 0);
        if (c.result) {
            EXPECT_EQ(summary.totalSize, cab.size());
            EXPECT_EQ(summary.folders, 1);
            EXPECT_EQ(summary.files, 2);
            EXPECT_EQ(summary.setId, 77);
            EXPECT_EQ(summary.index, 0);
            // hasReserve is 1 because the cabinet was written with a 4-byte header reserve.
            EXPECT_EQ(summary.hasReserve, 1);
            EXPECT_EQ(summary.hasPrevious, 0);
            EXPECT_EQ(summary.hasNext, 0);
        }
        H().CloseFile(handle);
        CabinetDestroy(r);
    }
}

// A folder whose middle file spans cabinets, and a stored folder after it.
Folders SpanningFolders() {
    Bytes big = TextLike(120000, 11);
    const Bytes noise = Noise(30000, 12);
    big.insert(big.begin() + 50000, noise.begin(), noise.end());
    return {Folder(CabCompression::Mszip, {File("first.txt", TextLike(20000, 13)), File("big.bin", big),
                                           File("last.txt", TextLike(15000, 14))}),
            Folder(CabCompression::Stored, {File("stored.bin", Noise(30000, 15))})};
}

void PutSet(const zvpack::CabinetSet& set, const char* path = kPath) {
    for (std::size_t k = 0; k < set.cabinets.size(); ++k)
        H().files[path + set.names[k]] = set.cabinets[k];
}

// Copies every cabinet of a set in turn through one context, as a caller extracting a whole set does.
bool CopySet(const zvpack::CabinetSet& set, CabinetError* error) {
    CabinetReader* r = H().Create(error);
    bool ok = true;
    for (const auto& name : set.names)
        ok = ok && CabinetCopy(r, name.c_str(), kPath, 0, Harness::Notify, nullptr, nullptr);
    CabinetDestroy(r);
    return ok;
}

TEST_F(Reader, SpanningSetExtractsThroughTheNextCabinet) {
    CabWriterOptions small, split;
    small.maxCabinetSize = 30000;
    small.setId = 99;
    split.splitPoints = {10000};
    split.setId = 99;
    struct Case {
        const char* name;
        CabWriterOptions options;
    } cases[] = {{"cabinets of at most 30000 bytes", small}, {"a data block split between cabinets", split}};
    const Folders folders = SpanningFolders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H().Reset();
        const auto set = Write(folders, c.options);
        ASSERT_GE(set.cabinets.size(), 2u);
        PutSet(set);
        CabinetError error = {};
        ASSERT_TRUE(CopySet(set, &error)) << "error " << error.code;
        ExpectExtracted(folders);

        const auto requests = H().NotesOf(CAB_NOTE_NEXT_CABINET);
        ASSERT_FALSE(requests.empty());
        for (const auto& n : requests) {
            ASSERT_LT(n.cabinetIndex, set.names.size());
            EXPECT_EQ(n.text1, set.names[n.cabinetIndex]);
            EXPECT_EQ(n.setId, 99);
            EXPECT_EQ(n.errorCode, 0);
            EXPECT_EQ(n.text3, kPath);
        }
        // A file begun in an earlier cabinet is offered again by the later copies only as a partial file.
        const auto partial = H().NotesOf(CAB_NOTE_PARTIAL_FILE);
        ASSERT_FALSE(partial.empty());
        // The partial file note names the cabinet where the file began.
        EXPECT_EQ(partial[0].text2, set.names[0]);
    }
    // The split really happened: the first cabinet ends with a block whose uncompressed size is 0.
    const auto set = Write(folders, split);
    const auto& last = set.layouts[0].dataBlocks.back();
    EXPECT_EQ(cabinet_detail::Le16(&set.cabinets[0][last + CAB_DATA_UNCOMPRESSED_SIZE]), 0);
}

TEST_F(Reader, NextCabinetIsAskedForAgainAfterAFailedAttempt) {
    CabWriterOptions options;
    options.splitPoints = {10000};
    const auto set = Write(SpanningFolders(), options);
    ASSERT_EQ(set.cabinets.size(), 2u);
    auto wrongSet = set;
    // Flipping one bit of the second cabinet's set id gives a cabinet of the right name from
    // another set.
    wrongSet.cabinets[1][CAB_HEADER_SET_ID] ^= 1;
    struct Case {
        const char* name;
        const zvpack::CabinetSet* installed;
        std::function<std::int32_t(std::int32_t, CabinetNotification*)> answer;
        bool ok;
        std::vector<std::int32_t> requestErrors;
    } cases[] = {
        {"wrong set id, then stop", &wrongSet, nullptr, false, {0, CAB_ERR_WRONG_CABINET}},
        {"missing cabinet, then stop", nullptr, nullptr, false, {0, CAB_ERR_NO_CABINET_FILE}},
        {"wrong set id, then the right cabinet elsewhere",
         &wrongSet,
         [](std::int32_t kind, CabinetNotification* n) {
             if (kind != CAB_NOTE_NEXT_CABINET || n->errorCode == 0) return Harness::kDefault;
             if (n->errorCode != CAB_ERR_WRONG_CABINET) return -1;
             std::strcpy(n->text3, "good\\");
             return 0;
         },
         true,
         {0, CAB_ERR_WRONG_CABINET}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H().Reset();
        H().files[kPath + set.names[0]] = set.cabinets[0];
        if (c.installed) H().files[kPath + set.names[1]] = c.installed->cabinets[1];
        // The right second cabinet is always placed under good\. Only the third case's answer ever
        // points the reader there.
        H().files["good\\" + set.names[1]] = set.cabinets[1];
        H().answer = c.answer;
        const auto result = CopyOnce(set.names[0].c_str(), kPath);
        EXPECT_EQ(result.ok, c.ok);
        if (!c.ok) EXPECT_EQ(result.error.code, CAB_ERR_ABORTED);
        std::vector<std::int32_t> errors;
        for (const auto& n : H().NotesOf(CAB_NOTE_NEXT_CABINET)) {
            errors.push_back(n.errorCode);
            EXPECT_EQ(n.text1, set.names[1]);
            EXPECT_EQ(n.cabinetIndex, 1);
        }
        // Each failed attempt causes one more request, carrying that attempt's error. Without a
        // redirecting answer, the default stops the copy and it ends aborted.
        EXPECT_EQ(errors, c.requestErrors);
        if (c.ok) EXPECT_EQ(H().extracted["big.bin"], SpanningFolders()[0].files[1].data);
    }
}

// 0xFFFF is a real cabinet index: the cabinet after 0xFFFE must carry it, whatever else it says.
TEST_F(Reader, NextCabinetAfterIndex0xFFFEMustBe0xFFFF) {
    CabWriterOptions options;
    options.splitPoints = {10000};
    options.firstIndex = 0xFFFE;
    const auto set = Write(SpanningFolders(), options);
    ASSERT_EQ(set.cabinets.size(), 2u);
    // Only 0xFFFF is accepted. 0xFFFE repeats the first cabinet's index, and 0 is where 0xFFFF + 1
    // would wrap. Each rejected index must bring a second request with CAB_ERR_WRONG_CABINET.
    for (const std::uint16_t index : {0xFFFF, 0xFFFE, 0x0000}) {
        SCOPED_TRACE(index);
        H().Reset();
        H().files[kPath + set.names[0]] = set.cabinets[0];
        auto second = set.cabinets[1];
        cabinet_detail::PutLe16(&second[CAB_HEADER_INDEX], index);
        H().files[kPath + set.names[1]] = second;
        const auto result = CopyOnce(set.names[0].c_str(), kPath);
        EXPECT_EQ(result.ok, index == 0xFFFF);
        if (index != 0xFFFF) {
            const auto requests = H().NotesOf(CAB_NOTE_NEXT_CABINET);
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].errorCode, CAB_ERR_WRONG_CABINET);
        }
    }
}

TEST_F(Reader, ReserveSizesAreFixedByTheFirstCabinet) {
    auto with = [](std::uint16_t header, std::uint8_t folder, std::uint8_t data) {
        CabWriterOptions o;
        // reserveFlag keeps the reserve sizes in the header even when the header reserve is 0.
        o.reserveFlag = true;
        o.headerReserve = header;
        o.folderReserve = folder;
        o.dataReserve = data;
        return o;
    };
    struct Case {
        const char* name;
        CabWriterOptions second;
        std::int32_t code;
    } cases[] = {{"same reserves", with(0, 5, 3), CAB_ERR_NONE},
                 {"another header reserve", with(30, 5, 3), CAB_ERR_NONE},
                 {"another folder reserve", with(0, 0, 3), CAB_ERR_RESERVE},
                 {"another data reserve", with(0, 5, 4), CAB_ERR_RESERVE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H().Reset();
        // Two unrelated single cabinets are copied through one context, so the first cabinet's
        // folder and data reserve sizes bind the second. A different header reserve is accepted.
        H().files["cab\\first.cab"] = Write(TwoMszipFiles(), with(0, 5, 3)).cabinets[0];
        H().files["cab\\second.cab"] = Write(TwoStoredFiles(), c.second).cabinets[0];
        CabinetError error = {};
        CabinetReader* r = H().Create(&error);
        EXPECT_TRUE(CabinetCopy(r, "first.cab", kPath, 0, Harness::Notify, nullptr, nullptr));
        EXPECT_EQ(CabinetCopy(r, "second.cab", kPath, 0, Harness::Notify, nullptr, nullptr),
                  c.code == CAB_ERR_NONE);
        EXPECT_EQ(error.code, c.code);
        CabinetDestroy(r);
    }
}

} // namespace
