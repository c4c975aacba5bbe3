// Guards our reader against real cabinets made by others: every stored, MSZIP, Quantum or LZX cabinet (and
// cabinet set) of the shared corpus extracts through `zvpack extract` to exactly the members and MD5 sums its
// manifest lists, and every damaged one fails with the reader error written down for it below, with
// no crash. `zvpack list` names the same entries as cabextract, in its order; for the files whose
// cabinets do not start at their first byte (junk in front, a false header, cabinets stored inside
// cabinets) that means every cabinet is found, once. Cabinets larger than 64 MiB, or whose members add up
// to more than 1 GiB (the 2 GiB LZX streams), run only in CorpusLarge, with ZV_CORPUS_LARGE=1 (ctest label
// corpus-large).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "cabinet_layout.h"
#include "json_lite.h"
#include "md5.h"
#include "test_support.h"
#include "text_encoding.h"

namespace {

namespace fs = std::filesystem;
using zvtest::Json;
using zvtest::Quote;
using zvtest::RunShell;
using zvtest::TempDir;

const std::string kCorpusRoot = std::string(ZV_SHARED_DIR) + "/";
constexpr std::uintmax_t kLargeCabinet = 64u << 20;
constexpr double kLargeOutput = 1u << 30;

// What our reader makes of the cabinets that the manifest marks as damaged (cabextract rejects them),
// and of valid ones it cannot read. `error` is the end of zvpack's message; empty means success.
// `members`: the members the manifest lists as good must all be extracted.
struct Expectation {
    const char* error;
    bool members;
};
const std::map<std::string, Expectation> kExpected = {
    {"cab/libmspack/bad_signature.cab", {"Input file is not a cabinet.", false}},
    // No folders: the file entries name folders that do not exist and are passed over.
    {"cab/libmspack/bad_nofolders.cab", {"", false}},
    {"cab/libmspack/partial_shortheader.cab", {"Input file is not a cabinet.", false}},
    {"cab/libmspack/partial_shortextheader.cab", {"Input file is not a cabinet.", false}},
    {"cab/libmspack/partial_shortfolder.cab", {"Corrupt cabinet file!", false}},
    {"cab/libmspack/partial_nodata.cab", {"Corrupt cabinet file!", false}},
    // A name in it is cut off by the file's end.
    {"cab/libmspack/partial_str_shortfname.cab", {"Corrupt cabinet file!", false}},
    {"cab/libmspack/cve-2010-2800-mszip-infinite-loop.cab", {"CRC failure.", false}},
    // Its second folder has type 15 and no blocks: the reader asks for a next cabinet that is not named.
    {"cab/libmspack/cve-2014-9732-folders-segfault.cab",
     {"a folder goes on past the last cabinet of the set", false}},
    {"cab/libmspack/cve-2015-4470-mszip-over-read.cab", {"Bad cabinet version.", false}},
    {"cab/libmspack/cve-2014-9556-qtm-infinite-loop.cab", {"CRC failure.", false}},
    {"cab/libmspack/cve-2018-18584-qtm-max-size-block.cab", {"CRC failure.", false}},
    // Valid for cabextract, but the last (32639-byte) block of its Quantum folder ends with a match 129
    // bytes longer than the block, as if the block were 32768 bytes: a match may not cross the end of a
    // data block, so this block fails (its first 15 blocks decode).
    {"cab/cabextract/cve-2010-2801-qtm-flush.cab", {"CRC failure.", false}},
    {"cab/libmspack/hidden-file-beyond-eof.cab", {"Corrupt cabinet file!", false}},
    {"cab/gcab/test-ncbytes-overflow.cab", {"Corrupt cabinet file!", false}},
    {"cab/libarchive/test_read_format_cab_skip_malformed.cab", {"Bad cabinet version.", false}},
    // LZX: an uncompressed block header cut off by the end of the cabinet's data.
    {"cab/libmspack/cve-2015-4471-lzx-under-read.cab", {"Corrupt cabinet file!", false}},
    // LZX: the first block's trees cannot be read; a block header of type 0 after the first block.
    {"cab/libmspack/lzx-main-tree-no-lengths.cab", {"CRC failure.", false}},
    {"cab/libmspack/lzx-premature-matches.cab", {"CRC failure.", false}},
    // LZX does not compare offsets with the bytes decoded so far: a match before the first byte copies
    // from the window (zeros), where cabextract stops.
    {"cab/libarchive/test_read_format_cab_lzx_invalid_history.cab", {"", false}},
    {"cab/libarchive/test_read_format_cab_lzx_oob.cab", {"Bad cabinet version.", false}},
    // Rejected by cabextract under the corpus's file names only; copied under their stored names the
    // set extracts, its one data block joined from all five parts.
    {"cab/libmspack/multi_basic_pt1.cab", {"", true}},
    // Disk2 was cut short: its last file fails after the nine good ones of the set.
    {"cab/libmspack4n/Disk1.CAB", {"Corrupt cabinet file!", true}},
    // Absolute names and ".." parts are refused, not rewritten.
    {"cab/cabextract/dirwalk-vulns.cab",
     {"refusing stored name \"/absolute/path\": it leads outside the target folder", false}},
    // Names flagged UTF-8 that are not (five- and six-byte forms, lone continuation bytes, overlong
    // forms) are refused as the stub refuses them, before the names Windows cannot create as they
    // stand (a part ending in a blank, a "." part) that come later.
    {"cab/cabextract/utf8-stresstest.cab", {"it is flagged UTF-8 but is not UTF-8", false}},
    {"cab/cabextract/utf8-tests.cab", {"it is flagged UTF-8 but is not UTF-8", false}},
};

const Json& Manifest() {
    static Json manifest = [] {
        Json j;
        const auto bytes = zvtest::ReadFile(kCorpusRoot + "corpus/MANIFEST.json");
        const std::string text(bytes.begin(), bytes.end());
        if (!zvtest::JsonParser(text).Parse(j)) j = Json{};
        return j;
    }();
    return manifest;
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

// The path zvpack extract gives a stored name: '\' and '/' separate parts; empty and "." parts vanish.
std::string OutputPath(const std::string& stored) {
    std::string path, part;
    for (std::size_t i = 0; i <= stored.size(); ++i) {
        if (i == stored.size() || stored[i] == '\\' || stored[i] == '/') {
            if (!part.empty() && part != ".") path += (path.empty() ? "" : "/") + part;
            part.clear();
        } else {
            part += stored[i];
        }
    }
    return path;
}

// The name of cabextract's `i`th member of `list`: where cabextract's list lines up with the file
// entries, the file entry's name as zvpack writes it (flagged UTF-8: its bytes; else Windows-1252 in
// UTF-8, e.g. the Shift-JIS names of encoding-sjis.cab as that code page spells their bytes); else the
// name as cabextract gave it.
std::string MemberName(const Json& cab, const Json& list, std::size_t i) {
    const Json& entries = cab["cffile_entries"];
    const bool aligned = list.items.size() == entries.items.size() && cab["header"]["flags"].number == 0;
    const auto raw = FromHex((aligned ? entries.items[i] : list.items[i])["name_hex"].text);
    std::string name(raw.begin(), raw.end());
    if (!aligned) return name;
    const bool flagged =
        std::strtoul(entries.items[i]["attribs"].text.c_str(), nullptr, 16) & CAB_ATTRIBUTE_UTF8_NAME;
    std::string host;
    return zvpack::StoredNameAsUtf8(name, flagged, host) ? host : name;
}

// Path -> MD5 of the members that must come out. A later member of the same path replaces an earlier
// one, as extraction does.
std::map<std::string, std::string> ExpectedMembers(const Json& cab, const Json* setMembers) {
    std::map<std::string, std::string> out;
    if (setMembers) {
        for (const Json& m : setMembers->items)
            out[OutputPath(m["name"].text)] = m["md5"].text;
        return out;
    }
    const Json& members = cab["cabextract_t"]["members"];
    for (std::size_t i = 0; i < members.items.size(); ++i)
        if (members.items[i]["status"].text == "OK")
            out[OutputPath(MemberName(cab, members, i))] = members.items[i]["md5"].text;
    return out;
}

// The entries `zvpack list` printed, in order, as "size name" with '/' for '\\' (as cabextract shows
// them): from every cabinet found, in a file searched for cabinets.
std::vector<std::string> ListedEntries(const std::string& out) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        // "%10u  YYYY-MM-DD HH:MM:SS  rhsax  name"
        if (line.size() <= 40 || line.compare(10, 2, "  ") != 0 || line.compare(31, 2, "  ") != 0 ||
            line.compare(38, 2, "  ") != 0)
            continue;
        std::string name = line.substr(40);
        std::replace(name.begin(), name.end(), '\\', '/');
        entries.push_back(std::to_string(std::stoull(line.substr(0, 10))) + " " + name);
    }
    return entries;
}

std::vector<std::string> CabextractEntries(const Json& cab) {
    std::vector<std::string> entries;
    const Json& list = cab["cabextract_l"];
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        std::string name = MemberName(cab, list, i);
        std::replace(name.begin(), name.end(), '\\', '/');
        entries.push_back(std::to_string(static_cast<std::uint64_t>(list.items[i]["size"].number)) + " " +
                          name);
    }
    return entries;
}

std::map<std::string, std::string> ExtractedFiles(const std::string& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root, ec))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).string()] = zvtest::Md5Hex(zvtest::ReadFile(e.path().string()));
    return out;
}

// The members' sizes as cabextract lists them.
double UnpackedSize(const Json& cab) {
    double total = 0;
    for (const Json& m : cab["cabextract_l"].items)
        total += m["size"].number;
    return total;
}

struct SetInfo {
    std::vector<std::string> parts; // manifest paths, in order
    std::vector<std::string> names; // the names the parts must have to find one another
    const Json* members = nullptr;  // the set's members, when listed apart from its first part
};

std::map<std::string, SetInfo> SetsByFirstPart(std::set<std::string>& laterParts) {
    std::map<std::string, SetInfo> out;
    const Json& sets = Manifest()["sets"];
    for (const auto& [key, list] : sets.fields) {
        if (key.find("_stored_names") != std::string::npos) continue;
        SetInfo info;
        for (const Json& p : list.items)
            info.parts.push_back(p.text);
        const Json& stored = sets[key + "_stored_names"];
        for (std::size_t i = 0; i < info.parts.size(); ++i)
            info.names.push_back(stored.items.size() == info.parts.size()
                                     ? stored.items[i].text
                                     : fs::path(info.parts[i]).filename().string());
        if (Manifest().Has(key + "_members")) info.members = &Manifest()[key + "_members"];
        for (std::size_t i = 1; i < info.parts.size(); ++i)
            laterParts.insert(info.parts[i]);
        out[info.parts.front()] = info;
    }
    return out;
}

void CheckCorpus(bool large) {
    const Json& cabs = Manifest()["cabs"];
    ASSERT_FALSE(cabs.fields.empty()) << "cannot read " << kCorpusRoot << "corpus/MANIFEST.json";
    std::set<std::string> laterParts;
    const auto sets = SetsByFirstPart(laterParts);
    for (const auto& [path, cab] : cabs.fields) {
        const std::string full = kCorpusRoot + path;
        if ((fs::file_size(full) > kLargeCabinet || UnpackedSize(cab) > kLargeOutput) != large) continue;
        SCOPED_TRACE(path);
        const std::string key = path.substr(std::string("corpus/").size());
        TempDir dir;
        const auto set = sets.find(path);
        std::string first = full;
        if (set != sets.end()) {
            for (std::size_t i = 0; i < set->second.parts.size(); ++i)
                fs::copy_file(kCorpusRoot + set->second.parts[i], dir / set->second.names[i]);
            first = dir / set->second.names.front();
        }
        const zvtest::RunResult r =
            RunShell(Quote(ZVPACK_BINARY) + " extract " + Quote(first) + " -d " + Quote(dir / "out"));
        // Every outcome is an orderly one: success, or one message and exit code 1.
        ASSERT_TRUE(r.status == 0 || (r.status == 1 && r.out.rfind("zvpack: ", 0) == 0)) << r.out;
        if (laterParts.count(path)) continue; // a later part alone: only that it is read safely

        const auto known = kExpected.find(key);
        const bool damaged = cab["cabextract_t"].kind == Json::Null || cab["cabextract_t"]["rc"].number != 0;
        if (known == kExpected.end()) {
            EXPECT_FALSE(damaged) << "no expectation is written down for this damaged cabinet:\n" << r.out;
        }
        const Expectation expect = known == kExpected.end() ? Expectation{"", true} : known->second;
        if (*expect.error) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.out.find(std::string(": ") + expect.error + "\n"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
        }
        if (expect.members) {
            const auto wanted = ExpectedMembers(cab, set == sets.end() ? nullptr : set->second.members);
            EXPECT_EQ(ExtractedFiles(dir / "out"), wanted);
        }
        // The listing names the same entries as cabextract's, in its order, duplicates included.
        if (!*expect.error && set == sets.end()) {
            const zvtest::RunResult l = RunShell(Quote(ZVPACK_BINARY) + " list " + Quote(first));
            EXPECT_EQ(l.status, 0) << l.out;
            EXPECT_EQ(ListedEntries(l.out), CabextractEntries(cab));
        }
        // Nothing is ever written beside the target folder.
        for (auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != "out" && set == sets.end()) ADD_FAILURE() << "stray " << e.path();
    }
}

TEST(Corpus, StoredAndMszipCabinetsExtractAsTheManifestSays) {
    CheckCorpus(false);
}

TEST(CorpusLarge, LargeStoredAndMszipCabinetsExtractAsTheManifestSays) {
    const char* on = std::getenv("ZV_CORPUS_LARGE");
    if (!on || std::string(on) != "1") GTEST_SKIP() << "set ZV_CORPUS_LARGE=1 to run";
    CheckCorpus(true);
}

} // namespace
