// zvpack build's command line.
#include "build_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "build_checks.h"
#include "cab_method.h"
#include "header_layout.h"
#include "messages.h"
#include "package_file.h"

namespace zvpack {
namespace {

using V = OptionValue;

// Every option of build. In a project file, --version-info is given as one key per field:
// version-info.KEY = VALUE.
const std::vector<BuildOptionInfo> kBuildOptions = {
    {"-o", "output", V::Path, "OUT.exe", false, "the package to write"},
    {"--stub", "stub", V::Path, "PATH", false,
     "the stub to copy (default: the one installed or built beside zvpack)"},
    {"--title", "title", V::Text, "TEXT", false, "package title (message captions, wizard caption)"},
    {"--prompt", "prompt", V::Text, "TEXT", false, "Yes/No question asked before anything else"},
    {"--licence", "licence", V::Path, "FILE", false, "licence text shown on the licence page"},
    {"--welcome", "welcome", V::Path, "FILE", false, "welcome text (plain or RTF), a blob"},
    {"--language", "language", V::Path, "FILE", false,
     "language file that words the interface, a blob; by default the\n"
     "English file installed with zvpack; none: no language file"},
    {"--extension", "extension", V::Path, "FILE", false, "extension library loaded at start-up, a blob"},
    {"--entry-points", "entry-points", V::Number, "N", false,
     "extension entry points to resolve: bit 0 PackageStartup,\n"
     "bit 1 UnpackFile, bit 2 PackageShutdown (written after the blobs)"},
    {"--blob-compress", "blob-compress", V::Text, "KIND", true,
     "szdd (default) or none, for the blob options after it; none stores\n"
     "the file as it is, so an SZDD file made elsewhere is expanded by the stub"},
    {"--password", "password", V::Text, "TEXT", false,
     "protect the package: store the password's digest and encipher every\n"
     "piece (1 to 127 printable ASCII characters)"},
    {"--password-file", "password-file", V::Path, "FILE", false,
     "the same, the password read from the file's first line"},
    {"--command", "command", V::Text, "TEXT", false, "program or document run after extraction"},
    {"--args", "args", V::Text, "TEXT", false, "arguments for the command"},
    {"--destination", "destination", V::Text, "TEXT", false,
     "default destination; %1%..%6% name well-known folders"},
    {"--ask-destination", "ask-destination", V::None, nullptr, false, "show the destination page"},
    {"--use-temp", "use-temp", V::None, nullptr, false, "extract into the temporary staging folder"},
    {"--keep-folders", "keep-folders", V::None, nullptr, false,
     "keep the folder paths stored in the cabinet"},
    {"--show", "show", V::Number, "N", false,
     "window state of the command: 0 normal, 1 minimised, 2 maximised, 3 its own"},
    {"--options", "options", V::Number, "N", false,
     "option flags byte (bit 0 keep folders, bit 1 no welcome page)"},
    {"--compress", "compress", V::Text, "METHOD", false,
     "none, mszip[:fast|best], lzx[:15..21][:fast|best] or\n"
     "quantum[:10..21][:fast|best] (default mszip; LZX and Quantum: window\n"
     "21; level fast unless given; best is the smallest output, slower)"},
    {"--exclude", "exclude", V::Text, "PATTERN", true,
     "leave out of folders and globs the files and folders whose name\n"
     "or path below the input matches PATTERN (*, ?, [...])"},
    {"--piece", "piece", V::Path, "FILE.cab", true,
     "add a ready-made stand-alone cabinet as a piece, unchanged"},
    {"--max-piece", "max-piece", V::Text, "SIZE", false,
     "split the inputs over pieces of at most SIZE bytes (K, M or G after it\n"
     "for KiB, MiB, GiB); a file never spans two pieces, a larger one gets its own"},
    {"--record", "record", V::Text, "TAG:TEXT", true,
     "raw text record (tag 0..126), after the records above"},
    {"--record-byte", "record-byte", V::Text, "TAG:N", true, "raw byte record (tag 128..255)"},
    {"--icon", "icon", V::Path, "FILE.ico", false, "the package's icon"},
    {"--side-image", "side-image", V::Path, "FILE.bmp", false,
     "the wizard's side bitmap: 164x314 pixels, 24 bits, no colour table"},
    {"--header-image", "header-image", V::Path, "FILE.bmp", false,
     "the wizard's header bitmap: 180x75 pixels, 8 bits, 256 colours"},
    {"--version-info", "version-info", V::Text, "KEY=VALUE", true,
     "a version text: product, company, version (1.2.3.4), description, or\n"
     "a version block name such as LegalCopyright (repeatable)"},
    {"--no-crc-table", "no-crc-table", V::None, nullptr, false, "leave out the pieces' CRC-32 table"},
    {"--no-header-crc", nullptr, V::None, nullptr, false,
     "leave out the header's integrity record (tag 127, the header block's\n"
     "CRC-32), as packages made before it had none"},
    {"--no-image-crc", nullptr, V::None, nullptr, false,
     "leave out the CRC-32 of the stub's image (tag 96), as packages made\n"
     "before it had none"},
    {"--raw-signature", nullptr, V::Text, "TEXT", false,
     "write TEXT in place of the header signature (damaged packages for tests)"},
    {"--raw-tail", nullptr, V::Text, "HEX", false,
     "append raw bytes behind the records (damaged packages for tests)"},
    {"--raw-piece", nullptr, V::Path, "FILE", true,
     "add a file as a piece without checking it (damaged packages for tests)"},
    {"-q", nullptr, V::None, nullptr, false, "print nothing but errors"},
    {"-v", nullptr, V::None, nullptr, false, "name every file as it is added"},
};

// Base 0 lets strtoul read decimal, 0x-prefixed hexadecimal or 0-prefixed octal. The parse
// succeeds only when every character was consumed and the result is at most max. For example,
// "0x1F" with max 255 gives 31, and "12a" fails at 'a'. `value` is written even when false is
// returned.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    // For an empty text, strtoul would leave end on the terminator and read 0 as a success, so
    // empty text is refused here.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 0);
    return *end == 0 && value <= max;
}

// Reads two digits at a time, prefixed with "0x" so that ParseNumber takes them as one hexadecimal
// byte of at most 0xFF, and appends each byte to `out`. For example, "0aFF" appends 0x0A and 0xFF.
// Bytes read before a bad pair stay in `out`.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out) {
    // An odd length is refused before any byte is appended.
    if (text.size() % 2) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned long v;
        if (!ParseNumber("0x" + text.substr(i, 2), 0xFF, v)) return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

// TAG:VALUE with the tag in [lowTag, highTag].
bool SplitTagged(const std::string& text, unsigned long lowTag, unsigned long highTag, std::uint8_t& tag,
                 std::string& value) {
    // Only the first colon splits the text, so the value may hold colons: "5:a:b" gives tag 5 and
    // value "a:b". Callers pass the same string as `text` and `value`; this works because the tag
    // is parsed first and substr builds its copy before the assignment.
    const auto colon = text.find(':');
    unsigned long t;
    // highTag serves as ParseNumber's maximum and lowTag is checked afterwards. The cast below
    // fits only because every caller keeps highTag within 255.
    if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), highTag, t) || t < lowTag)
        return false;
    tag = static_cast<std::uint8_t>(t);
    value = text.substr(colon + 1);
    return true;
}

// A byte count with an optional K, M or G (powers of 1024) behind it.
bool ParseSize(const std::string& text, std::uint64_t& value) {
    // Requiring a leading digit keeps strtoull from accepting leading spaces or a sign.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    // Whatever follows the decimal digits must be exactly one unit letter; only K also has a
    // lower-case form. "0x10" stops at 'x', so the unit "x10" is refused.
    const std::string unit = end;
    const int shift = unit.empty()                 ? 0
                      : unit == "K" || unit == "k" ? 10
                      : unit == "M"                ? 20
                      : unit == "G"                ? 30
                                                   : -1;
    // The limit is 0xFFFFFFFF shifted right by the unit's shift, so the size after scaling stays
    // below 4 GiB. "3G" passes because 3 is not above 0xFFFFFFFF>>30 = 3. "4G" fails, and
    // "4294967295" with no unit passes. Zero is refused in every unit.
    if (shift < 0 || value == 0 || value > (0xFFFFFFFFull >> shift)) return false;
    value <<= shift;
    return true;
}

using Source = RecordRequest::Source;

// Builds a text record whose byte stays 0.
RecordRequest Text(std::uint8_t tag, const std::string& text) {
    return {Source::Text, tag, text};
}
// Builds a byte record whose text stays empty.
RecordRequest Byte(std::uint8_t tag, std::uint8_t value) {
    return {Source::Byte, tag, {}, value};
}

// The match is exact and case-sensitive, so "Yes" fails. `on` is left untouched when the text is
// neither a yes word nor a no word.
bool ParseSwitch(const std::string& text, bool& on) {
    for (const char* yes : {"yes", "true", "on", "1"})
        if (text == yes) {
            on = true;
            return true;
        }
    for (const char* no : {"no", "false", "off", "0"})
        if (text == no) {
            on = false;
            return true;
        }
    return false;
}

bool EndsWithIni(const std::string& word) {
    // At least one character must come before ".ini", so a bare ".ini" is not a project. The
    // suffix is compared without case, so "Setup.INI" matches.
    if (word.size() < 5) return false;
    std::string tail = word.substr(word.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".ini";
}

} // namespace

const std::vector<BuildOptionInfo>& BuildOptionTable() {
    return kBuildOptions;
}

// A linear scan of the table. Every row has a flag, so the comparison never meets a null.
const BuildOptionInfo* FindBuildOptionByFlag(const std::string& flag) {
    for (const BuildOptionInfo& o : kBuildOptions)
        if (flag == o.flag) return &o;
    return nullptr;
}

const BuildOptionInfo* FindBuildOptionByKey(const std::string& key) {
    // Rows with no key exist only on the command line. They are skipped before the comparison
    // because their key is null.
    for (const BuildOptionInfo& o : kBuildOptions)
        if (o.key && key == o.key) return &o;
    return nullptr;
}

std::string BuildUsageText() {
    std::string text = "usage: zvpack build -o OUT.exe [options] INPUT...\n"
                       "       zvpack build PROJECT.ini [options] [INPUT...]\n"
                       "  INPUT is a file, a folder or a glob; options override the project file's\n";
    text += "  settings and inputs are added to its files\n";
    // Help text starts at this column. Each left part is padded to it, and each continuation line
    // of help is indented by it.
    constexpr std::size_t kHelpColumn = 25;
    for (const BuildOptionInfo& o : kBuildOptions) {
        std::string left = std::string("  ") + o.flag;
        if (o.valueName) left += std::string(" ") + o.valueName;
        // A long option name stands on a line of its own, its help below it.
        if (left.size() >= kHelpColumn) left += "\n";
        // When the left part ends in a newline, 25 spaces are added after it so the help starts at
        // the column on the next line. Otherwise the left part is padded or kept at exactly 25
        // characters, as "  -o OUT.exe" (12 characters) is.
        left.resize(left.back() == '\n' ? left.size() + kHelpColumn : kHelpColumn, ' ');
        std::string help = o.help;
        // `at` stops on each '\n'. Moving it by 26 steps past the newline and the 25 inserted
        // spaces, so the next search starts in the following help text.
        for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += kHelpColumn + 1)
            help.insert(at + 1, std::string(kHelpColumn, ' '));
        text += left + help + "\n";
    }
    return text;
}

int ShowBuildUsage(const char* complaint) {
    return ShowUsage("build", BuildUsageText().c_str(), complaint);
}

// The first "--help" or "-h" stops reading at once. Words already read stay in `out`, and later
// words are ignored. A switch is stored with the value "yes" so that ApplyBuildOptions treats it
// like a project file's switch.
std::string ReadBuildArguments(int argc, char** argv, BuildArguments& out) {
    std::vector<GivenOption>& given = out.given;
    std::vector<std::string> args(argv, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
            return {};
        }
        // A lone "-" is shorter than two characters, so it is an input, not an option.
        if (a.size() < 2 || a[0] != '-') {
            // Only the very first word can name the project file. A later ".ini" word is an
            // ordinary input.
            if (i == 0 && EndsWithIni(a))
                out.project = a;
            else
                given.push_back({nullptr, a});
            continue;
        }
        const BuildOptionInfo* option = FindBuildOptionByFlag(a);
        if (!option) return "unknown option " + a;
        if (option->value == OptionValue::None) {
            given.push_back({option, "yes"});
            continue;
        }
        if (i + 1 >= args.size()) return "option " + a + " needs a value";
        // The next word is taken as the value even if it starts with '-', so "--title -x" gives
        // the title "-x".
        given.push_back({option, args[++i]});
    }
    return {};
}

// Options are matched by table-row pointer. A project-file entry is dropped only when its option
// is non-repeating and the command line gives that same option. Inputs and repeating options from
// the file are always kept, and the command-line entries follow them. For example, title=A in the
// file with --title B yields only B. An exclude from the file and an --exclude on the command line
// are both kept, the file's first.
std::vector<GivenOption> MergeGivenOptions(const std::vector<GivenOption>& fromFile,
                                           const std::vector<GivenOption>& fromCommandLine) {
    std::vector<GivenOption> merged;
    for (const GivenOption& g : fromFile) {
        bool replaced = false;
        if (g.option && !g.option->repeats)
            for (const GivenOption& c : fromCommandLine)
                replaced = replaced || c.option == g.option;
        if (!replaced) merged.push_back(g);
    }
    merged.insert(merged.end(), fromCommandLine.begin(), fromCommandLine.end());
    return merged;
}

std::string ApplyBuildOptions(const std::vector<GivenOption>& given, const std::string& defaultStub,
                              BuildOptions& o, bool& fileError) {
    // Cleared first so that a complaint about a command-line entry leaves it false.
    fileError = false;
    o.stub = defaultStub;
    // Raw records are held back here and appended after every generated record once the loop ends.
    std::vector<RecordRequest> raw; // --record and --record-byte, kept in their order
    bool keepFolders = false;
    bool szddBlobs = true; // --blob-compress, for the blob options that follow it
    // Here and for entryPoints, -1 means "not given", so an explicit 0 still writes a record.
    int optionFlags = -1;
    int entryPoints = -1;
    std::string destination;
    bool haveDestination = false;
    for (const GivenOption& g : given) {
        // A complaint names the option as it was given: its flag, or of a project file its key.
        auto complain = [&](const std::string& text) {
            // Command-line entries have no file, so their complaint is the bare text meant for the
            // usage message.
            if (g.file.empty()) return text;
            fileError = true;
            return g.file + ":" + std::to_string(g.line) + ": " + text;
        };
        if (!g.option) {
            // Inputs keep the order they were given in, along with their target folder.
            o.inputs.push_back({g.value, g.target});
            continue;
        }
        // The name used in complaints: the flag for the command line, the key for a project file.
        const std::string a = g.file.empty() ? g.option->flag : g.option->key;
        const std::string& flag = g.option->flag;
        std::string v = g.value;
        unsigned long n = 0;
        std::uint8_t tag;
        if (g.option->value == OptionValue::None) {
            bool on = true;
            if (!ParseSwitch(v, on)) return complain(a + " takes yes or no");
            // "no" only skips this entry. It does not undo an earlier "yes" of the same switch
            // already applied in this loop.
            if (!on) continue;
        }
        // --show is also a Number option. It is bounded by zv::SHOW_CODE_AS_RECEIVED before the
        // general 0..255 check, so its own message is the one reported.
        if (flag == "--show" && !ParseNumber(v, zv::SHOW_CODE_AS_RECEIVED, n))
            return complain(a + " takes 0 (normal), 1 (minimised), 2 (maximised) or 3 (the command's own)");
        // `n` keeps the parsed number for the --entry-points, --show and --options branches below.
        if (g.option->value == OptionValue::Number && !ParseNumber(v, 255, n))
            return complain(a + " takes a number from 0 to 255");
        if (flag == "--ask-destination") {
            // Switch records are pushed at this point in the loop, so they keep their place among
            // the other records in the order given.
            o.records.push_back(Byte(zv::TAG_ASK_DESTINATION, 1));
        } else if (flag == "--use-temp") {
            o.records.push_back(Byte(zv::TAG_USE_TEMP_FOLDER, 1));
        } else if (flag == "--keep-folders") {
            // Only noted here. The keep-folders record and the option bit are added after the
            // loop.
            keepFolders = true;
        } else if (flag == "--no-crc-table") {
            o.header.crcTable = false;
        } else if (flag == "--no-header-crc") {
            o.header.integrityRecord = false;
        } else if (flag == "--no-image-crc") {
            o.header.imageRecord = false;
        } else if (flag == "-q") {
            o.verbosity = Verbosity::Quiet;
        } else if (flag == "-v") {
            o.verbosity = Verbosity::Verbose;
        } else if (flag == "-o") {
            o.output = v;
        } else if (flag == "--stub") {
            o.stub = v;
        } else if (flag == "--title") {
            o.records.push_back(Text(zv::TAG_TITLE, v));
        } else if (flag == "--prompt") {
            o.records.push_back(Text(zv::TAG_PROMPT_TEXT, v));
        } else if (flag == "--licence") {
            // Only the file name is stored; the build reads the licence text from it.
            o.records.push_back({Source::File, zv::TAG_LICENCE_TEXT, v});
        } else if (flag == "--language" && v == kNoLanguageFile) {
            o.languageGiven = true;
        } else if (flag == "--welcome" || flag == "--language" || flag == "--extension") {
            const std::uint8_t blob = flag == "--welcome"    ? zv::TAG_WELCOME_TEXT
                                      : flag == "--language" ? zv::TAG_LANGUAGE_FILE
                                                             : zv::TAG_EXTENSION_LIBRARY;
            // szddBlobs is captured now, so --blob-compress affects only the blob options after
            // it. For example, "--welcome a.rtf --blob-compress none --extension x.dll" compresses
            // the welcome text and stores the library as it is.
            o.records.push_back({Source::Blob, blob, v, 0, szddBlobs});
            o.languageGiven |= flag == "--language";
        } else if (flag == "--entry-points") {
            entryPoints = static_cast<int>(n);
        } else if (flag == "--blob-compress") {
            if (v != "szdd" && v != "none") return complain(a + " takes szdd or none");
            szddBlobs = v == "szdd";
        } else if (flag == "--password" || flag == "--password-file") {
            // `v` is replaced by the password read from the file. When the read fails, an empty
            // complaint is returned with o.failed set, so callers must check `failed` as well as
            // the text.
            if (flag == "--password-file" && !ReadPasswordFile(g.value, v)) {
                o.failed = true;
                return {};
            }
            std::string why;
            if (!UsablePassword(v, why)) return complain(a + ": " + why);
            o.protect = true;
            // A later password option replaces an earlier one.
            o.password = v;
        } else if (flag == "--command") {
            o.records.push_back(Text(zv::TAG_COMMAND, v));
        } else if (flag == "--args") {
            o.records.push_back(Text(zv::TAG_COMMAND_ARGUMENTS, v));
        } else if (flag == "--destination") {
            // The length is limited to one less than zv::kPathBufferSize characters.
            if (v.size() > zv::kPathBufferSize - 1) return complain(a + ": at most 259 characters");
            if (const std::string why = DestinationProblem(v); !why.empty()) return complain(a + ": " + why);
            // Only the last destination given is kept. Its record is placed first among all
            // records after the loop.
            destination = v;
            haveDestination = true;
        } else if (flag == "--show") {
            o.records.push_back(Byte(zv::TAG_SHOW_CODE, static_cast<std::uint8_t>(n)));
        } else if (flag == "--options") {
            optionFlags = static_cast<int>(n);
        } else if (flag == "--compress") {
            CabMethod method;
            // The method is parsed only to check it. The text itself is stored for packing.
            if (!ParseCabMethod(v, method)) return complain(a + " takes " + kCabMethodChoices);
            o.pieces.compress = v;
        } else if (flag == "--exclude") {
            o.pieces.rules.excludes.push_back(v);
        } else if (flag == "--piece") {
            o.pieces.cabinetPieces.push_back(v);
        } else if (flag == "--max-piece") {
            // ParseSize writes straight into maxPiece.
            if (!ParseSize(v, o.pieces.maxPiece))
                return complain(a + " takes a size from 1 byte to 4G-1 (K, M or G after it)");
        } else if (flag == "--raw-piece") {
            o.pieces.rawPieces.push_back(v);
        } else if (flag == "--icon") {
            o.branding.icon = v;
        } else if (flag == "--side-image") {
            o.branding.sideImage = v;
        } else if (flag == "--header-image") {
            o.branding.headerImage = v;
        } else if (flag == "--version-info") {
            std::pair<std::string, std::string> text;
            // ParseVersionInfo's complaint is passed on as it is, without the option's name in
            // front.
            if (const std::string why = ParseVersionInfo(v, text); !why.empty()) return complain(why);
            o.branding.versionInfo.push_back(text);
        } else if (flag == "--record") {
            // The range stops below zv::TAG_HEADER_CRC, and zv::TAG_IMAGE_CRC is refused. Both of
            // those records are governed by the header settings (--no-header-crc, --no-image-crc).
            if (!SplitTagged(v, 0, zv::TAG_HEADER_CRC - 1, tag, v) || tag == zv::TAG_IMAGE_CRC)
                return complain(a + " takes TAG:TEXT with a tag from 0 to 126 other than 96 (96 is the stub "
                                    "image's CRC-32, 127 is the integrity record)");
            raw.push_back(Text(tag, v));
        } else if (flag == "--record-byte") {
            // The text after the colon is read by ParseNumber, so "200:0x10" gives tag 200 and
            // byte 16.
            if (!SplitTagged(v, 128, 255, tag, v) || !ParseNumber(v, 255, n))
                return complain(a + " takes TAG:N with a tag from 128 to 255 and N from 0 to 255");
            raw.push_back(Byte(tag, static_cast<std::uint8_t>(n)));
        } else if (flag == "--raw-signature") {
            o.header.signature = v;
        } else if (flag == "--raw-tail") {
            // The parsed bytes are appended to whatever o.header.rawTail already holds.
            if (!ParseHex(v, o.header.rawTail)) return complain(a + " takes an even number of hex digits");
        }
    }
    // These checks run only after every option is applied, so options can come in any order.
    if (o.output.empty()) return "no output file (-o OUT.exe)";
    if (o.stub.empty()) return "no stub (--stub PATH)";
    // Files and folders may be absent when --piece or --raw-piece supplies the package's contents.
    if (o.inputs.empty() && o.pieces.cabinetPieces.empty() && o.pieces.rawPieces.empty())
        return "no inputs: give files, folders or --piece FILE.cab";

    // The destination goes first so that --ask-destination and --use-temp take effect.
    if (haveDestination) o.records.insert(o.records.begin(), Text(zv::TAG_DESTINATION, destination));
    // Keep-folders writes its text record and also forces the option bit. When --options was not
    // given, the flags byte starts at 0; "--options 2" with --keep-folders writes 2 with
    // zv::OPTION_KEEP_FOLDERS added.
    if (keepFolders) {
        o.records.push_back(Text(zv::TAG_KEEP_FOLDERS, "1"));
        if (optionFlags < 0) optionFlags = 0;
        optionFlags |= zv::OPTION_KEEP_FOLDERS;
    }
    // The flags byte is written only when --options or keep-folders asked for it.
    if (optionFlags >= 0)
        o.records.push_back(Byte(zv::TAG_OPTION_FLAGS, static_cast<std::uint8_t>(optionFlags)));
    // This record names no value; the build computes the digest from o.password.
    if (o.protect) o.records.push_back({Source::PasswordDigest, zv::TAG_PASSWORD_DIGEST, {}});
    // After the library's record, and last of the records that set the stub's parse status.
    if (entryPoints >= 0)
        o.records.push_back(Byte(zv::TAG_ENTRY_POINT_MASK, static_cast<std::uint8_t>(entryPoints)));
    // Raw records come after all generated ones, in the order they were given.
    o.records.insert(o.records.end(), raw.begin(), raw.end());
    // Files keep their folders only with both the keep-folders record and the option bit.
    bool keepRecord = false;
    // The scan covers raw records too, so a --record using the keep-folders tag counts.
    for (const RecordRequest& r : o.records)
        keepRecord |= r.tag == zv::TAG_KEEP_FOLDERS;
    o.pieces.rules.output = o.output;
    // Folder paths are kept only when some record carries the keep-folders tag and the flags byte
    // has zv::OPTION_KEEP_FOLDERS set. For example, "--options 1" alone still flattens because no
    // keep-folders record is written.
    o.pieces.rules.flattened = !keepRecord || optionFlags < 0 || !(optionFlags & zv::OPTION_KEEP_FOLDERS);
    return {};
}

std::string ParseBuildArguments(int argc, char** argv, const std::string& defaultStub, BuildOptions& out) {
    BuildArguments args;
    std::string complaint = ReadBuildArguments(argc, argv, args);
    out.help = args.help;
    // With --help nothing is applied, so `out` holds only the help flag.
    if (!complaint.empty() || args.help) return complaint;
    // The project word is set only when it was the first word. It is placed back in front as an
    // ordinary input (no option), not read as a project file.
    if (!args.project.empty()) args.given.insert(args.given.begin(), {nullptr, args.project});
    bool fileError;
    // No entry here comes from a file, so fileError cannot be set and is ignored.
    return ApplyBuildOptions(args.given, defaultStub, out, fileError);
}

} // namespace zvpack
