// Guards the reader against cabinets written by other tools (Microsoft's cabarc, gcab, and the test
// files of other cabinet readers) in the shared corpus: the stored and MSZIP ones extract to the same
// bytes as cabextract gives (run as a black-box oracle), and damaged ones end with the expected error.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "reader_harness.h"

namespace {

namespace fs = std::filesystem;
using cabtest::Harness;
using Bytes = std::vector<std::uint8_t>;

// Corpus root; every case path in both tests is relative to it.
const fs::path kCorpus = fs::path(ZV_SHARED_DIR) / "corpus" / "cab";

// A file that cannot be opened gives an empty vector, so a missing cabextract output fails the
// byte comparison instead of throwing.
Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Loads the cabinets under lower-case names (set members name each other in any case, as on Windows)
// and copies each in turn through one context.
CabinetError CopyAll(const std::vector<std::string>& cabinets, bool* ok) {
    Harness& h = Harness::Get();
    // Get returns the one shared harness, so each call clears it first; the extracted map and
    // counters then describe only this set of cabinets.
    h.Reset();
    // Keys pair the "c\\" prefix with the lower-cased file name, matching what CabinetCopy is
    // given below; "cabextract/split-1.cab" is stored as "c\\split-1.cab".
    for (const auto& c : cabinets)
        h.files["c\\" + Lower(fs::path(c).filename().string())] = ReadFile(kCorpus / c);
    h.answer = [](std::int32_t kind, CabinetNotification* n) {
        // When the reader asks for the next cabinet of a set, the name it offers in text1 is
        // lowered in place so it finds the lower-case key.
        if (kind == CAB_NOTE_NEXT_CABINET)
            for (char* p = n->text1; *p; ++p)
                *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        return Harness::kDefault;
    };
    // Zero-initialised, so its code stays zero if nothing reports an error.
    CabinetError error = {};
    CabinetReader* r = h.Create(&error);
    *ok = true;
    // The && short-circuits: after one cabinet fails, the later ones are not copied, and ok stays
    // false.
    for (const auto& c : cabinets)
        *ok = *ok && CabinetCopy(r, Lower(fs::path(c).filename().string()).c_str(), "c\\", 0, Harness::Notify,
                                 nullptr, nullptr);
    CabinetDestroy(r);
    return error;
}

TEST(CabinetCorpus, ExtractsLikeCabextract) {
    // cabextract is the reference for the expected output, so without it there is nothing to
    // compare against.
    if (std::system("cabextract --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "cabextract is not installed";
    const std::vector<std::vector<std::string>> cases = {
        {"libmspack/normal_2files_1folder.cab"},
        {"libmspack/normal_255c_filename.cab"},
        {"libmspack/reserve_---.cab"},
        {"libmspack/reserve_H--.cab"},
        {"libmspack/reserve_-F-.cab"},
        {"libmspack/reserve_--D.cab"},
        {"libmspack/reserve_HFD.cab"},
        {"gcab/test-none.cab"},
        {"gcab/test-mszip.cab"},
        {"gcab/test-signed.cab"},
        {"node-cabarc/none.cab"},
        {"node-cabarc/mszip.cab"},
        {"python-cabarchive/compressed.cab"},
        {"python-cabarchive/ddf-fixed.cab"},
        {"python-cabarchive/multi-folder-compressed.cab"},
        // MSZIP with reserves, files and data blocks continued across five cabinets.
        {"cabextract/split-1.cab", "cabextract/split-2.cab", "cabextract/split-3.cab",
         "cabextract/split-4.cab", "cabextract/split-5.cab"},
    };
    // The process id in the name keeps parallel runs from sharing one output directory.
    const fs::path out = fs::temp_directory_path() / ("zv-cabinet-corpus-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // Only the first cabinet of a set is checked; one missing file skips the whole test, not
        // just this case.
        if (!fs::exists(kCorpus / c[0])) GTEST_SKIP() << "shared corpus not found";
        bool ok;
        const CabinetError error = CopyAll(c, &ok);
        // ASSERT ends the test here, so no later case runs after a failure.
        ASSERT_TRUE(ok) << "error " << error.code;

        // Clears the previous case's output so the file count below covers only this cabinet.
        fs::remove_all(out);
        const std::string command =
            "cabextract -q -d '" + out.string() + "' '" + (kCorpus / c[0]).string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::size_t expected = 0;
        // Only regular files count, matching one extracted entry per file.
        for (const auto& e : fs::recursive_directory_iterator(out))
            expected += e.is_regular_file();
        EXPECT_EQ(Harness::Get().extracted.size(), expected);
        for (const auto& [name, bytes] : Harness::Get().extracted) {
            std::string path = name;
            // Stored names use backslash separators; these become '/' to find cabextract's file
            // under out.
            for (auto& ch : path)
                if (ch == '\\') ch = '/';
            EXPECT_TRUE(bytes == ReadFile(out / path)) << name;
        }
    }
    fs::remove_all(out);
}

TEST(CabinetCorpus, DamagedCabinetsEndWithTheirError) {
    // Pairs a damaged cabinet with the error code its copy must end with.
    struct Case {
        const char* file;
        std::int32_t code;
    } cases[] = {
        {"libmspack/bad_signature.cab", CAB_ERR_NOT_A_CABINET},
        {"libmspack/partial_shortheader.cab", CAB_ERR_NOT_A_CABINET},
        {"libmspack/partial_shortextheader.cab", CAB_ERR_NOT_A_CABINET},
        {"libmspack/partial_shortfolder.cab", CAB_ERR_CORRUPT},
        {"libmspack/partial_nodata.cab", CAB_ERR_CORRUPT},
        {"libmspack/partial_str_shortfname.cab", CAB_ERR_CORRUPT},
        {"libmspack/cve-2010-2800-mszip-infinite-loop.cab", CAB_ERR_DECODE},
        {"libmspack/cve-2015-4470-mszip-over-read.cab", CAB_ERR_VERSION}, // version bytes 3, 0x81
        {"libmspack/hidden-file-beyond-eof.cab", CAB_ERR_CORRUPT},
        {"gcab/test-ncbytes-overflow.cab", CAB_ERR_CORRUPT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!fs::exists(kCorpus / c.file)) GTEST_SKIP() << "shared corpus not found";
        bool ok;
        const CabinetError error = CopyAll({c.file}, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.code, c.code);
        // Even on failure, destroying the reader must leave every file closed and every allocation
        // freed.
        EXPECT_EQ(Harness::Get().OpenHandles(), 0u);
        EXPECT_EQ(Harness::Get().liveAllocations, 0);
    }
}

} // namespace
