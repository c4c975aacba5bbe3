// zvpack build: writes a package from the stub, header options and inputs.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "build_checks.h"
#include "build_options.h"
#include "commands.h"
#include "header_layout.h"
#include "host_files.h"
#include "install_paths.h"
#include "messages.h"
#include "package_limits.h"
#include "package_reader.h"
#include "package_writer.h"
#include "password_digest.h"
#include "project_file.h"
#include "szdd_codec.h"

namespace zvpack {
namespace {

bool AddFileRecord(HeaderSpec& spec, std::uint8_t tag, const std::string& path) {
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data)) return false;
    if (!AddPayloadRecord(spec, tag, data)) {
        ReportError(path, "too large for a header record (65535 bytes at most)");
        return false;
    }
    return true;
}

// A blob record: the file's bytes as the stub's LZ expansion reads them, SZDD-compressed or as they are.
bool AddBlobRecord(HeaderSpec& spec, std::uint8_t tag, const std::string& path, bool szdd) {
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data)) return false;
    if (szdd) {
        if (data.size() > 0xFFFFFFFFu) {
            ReportError(path, "too large for a blob");
            return false;
        }
        const std::string name = path.substr(path.find_last_of('/') + 1);
        data = SzddCompress(data, name.empty() ? 0 : static_cast<std::uint8_t>(name.back()));
    }
    if (!AddPayloadRecord(spec, tag, data)) {
        ReportError(path, "too large for a header record: " + std::to_string(data.size()) + " bytes" +
                              (szdd ? " compressed" : "") + ", 65535 at most");
        return false;
    }
    return true;
}

bool AddText(HeaderSpec& spec, std::uint8_t tag, const std::string& text) {
    if (AddTextRecord(spec, tag, text)) return true;
    ReportError("build", "a text is too long for a header record (65535 bytes at most)");
    return false;
}

// The stub must end where its section table says, or the package would not be found.
bool CheckStub(const std::string& path, const std::vector<std::uint8_t>& stub) {
    if (ImageEndOf(stub.data(), stub.size()) == stub.size()) return true;
    ReportError(path, "not a stripped stub: its image does not end at the end of the file");
    return false;
}

// Record 12: the password's digest as eight hexadecimal digits.
std::string DigestText(const std::string& password) {
    zv::Crc32Table table;
    zv::BuildCrc32Table(table);
    char text[16];
    std::snprintf(text, sizeof text, "%08X",
                  zv::PasswordDigestOf(table, reinterpret_cast<const std::uint8_t*>(password.data()),
                                       static_cast<std::uint32_t>(password.size())));
    return text;
}

// The key the pieces are enciphered with; empty without a password.
std::vector<std::uint8_t> PieceKeyOf(const BuildOptions& o) {
    if (!o.protect) return {};
    std::vector<std::uint8_t> key(o.password.size());
    zv::BuildPieceKey(reinterpret_cast<const std::uint8_t*>(o.password.data()),
                      static_cast<std::uint32_t>(o.password.size()), key.data());
    return key;
}

// The header records the command line asked for, in its order.
bool AddRecords(BuildOptions& o) {
    using Source = RecordRequest::Source;
    for (const RecordRequest& r : o.records) {
        bool ok = true;
        switch (r.source) {
        case Source::Text:
            ok = AddText(o.header, r.tag, r.value);
            break;
        case Source::Byte:
            AddByteRecord(o.header, r.tag, r.byte);
            break;
        case Source::File:
            ok = AddFileRecord(o.header, r.tag, r.value);
            break;
        case Source::Blob:
            ok = AddBlobRecord(o.header, r.tag, r.value, r.szdd);
            break;
        case Source::PasswordDigest:
            ok = AddText(o.header, r.tag, DigestText(o.password));
            break;
        }
        if (!ok) return false;
    }
    return true;
}

// Where the header sends the files, read back from the records the command line asked for.
LandingPlan PlanOf(const BuildOptions& o) {
    LandingPlan plan;
    plan.flattened = o.pieces.rules.flattened;
    for (const RecordRequest& r : o.records) {
        if (r.tag == zv::TAG_DESTINATION) {
            plan.hasDestination = true;
            plan.destination = r.value;
        } else if (r.tag == zv::TAG_COMMAND) {
            plan.hasCommand = true;
            plan.command = r.value;
        } else if (r.tag == zv::TAG_ASK_DESTINATION) {
            plan.askDestination = true;
        } else if (r.tag == zv::TAG_USE_TEMP_FOLDER) {
            plan.useTemp = true;
        }
    }
    return plan;
}

bool BuildPackageFile(BuildOptions& o) {
    WorkReport report(o.verbosity, "build");
    if (!AddRecords(o)) return false;
    std::vector<std::uint8_t> stub;
    if (!ReadWholeFile(o.stub, stub) || !CheckStub(o.stub, stub)) return false;
    if (o.branding.Any() && !ApplyBranding(stub, o.branding)) return false;
    // The pieces are streamed into the package file behind the stub; the header block, which lists
    // their sizes and CRC-32s (of the enciphered bytes, as the stub checks them), goes in front last.
    PackageFileWriter writer(o.header, PieceKeyOf(o));
    if (!writer.Open(o.output, stub, PlainPieceCount(o.inputs, o.pieces))) return false;
    PackingProgress progress(report);
    PackingWatch watch = progress.Watch();
    std::vector<std::string> names; // as the input files are stored
    const LandingPlan plan = PlanOf(o);
    watch.collected = [&](const std::vector<CabFileSpec>& files) {
        for (const CabFileSpec& f : files)
            names.push_back(f.name);
        // Before anything is packed, and before the progress line shows.
        if (!CheckLandingPaths(plan, names)) return false;
        progress.Collected(files);
        return true;
    };
    std::uint64_t listedBytes = 0;
    const bool collected = CollectPieces(o.inputs, o.pieces, writer, listedBytes, watch);
    report.Clear();
    if (!collected || (o.inputs.empty() && !CheckLandingPaths(plan, names))) return false;
    WarnAboutPlan(plan, names);
    if (writer.Pieces().size() > 255) {
        ReportError(o.output, "a package holds at most 255 pieces");
        return false;
    }
    PackageSizes sizes;
    sizes.stub = writer.Stub();
    sizes.header = writer.HeaderSize();
    std::uint64_t pieceBytes = 0;
    for (const PieceSummary& piece : writer.Pieces()) {
        sizes.pieces.push_back(piece.size);
        pieceBytes += piece.size;
    }
    sizes.files = listedBytes;
    if (const std::string problem = SizeLimitProblem(sizes); !problem.empty()) {
        ReportError(o.output, problem);
        return false;
    }
    if (!writer.Finish()) return false;
    report.Summary(o.output + ": " + PackingSummary(progress.Files(), progress.Bytes(), pieceBytes) +
                   ", package " + HumanBytes(sizes.stub + sizes.header + pieceBytes));
    return true;
}

// The options of the project file, if the command line names one, then those of the command line.
// Without --language the package words its pages with the English file installed with zvpack (or the
// source tree's), so that no page shows a placeholder.
int AddDefaultLanguage(BuildOptions& o) {
    if (o.languageGiven) return kExitOk;
    const std::string path = FindDataFile("languages/en.ini", ZV_DEFAULT_LANGUAGE);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        ReportError(path, "the default language file is missing; give --language FILE, or --language none");
        return kExitFailure;
    }
    o.records.push_back({RecordRequest::Source::Blob, zv::TAG_LANGUAGE_FILE, path, 0, true});
    return kExitOk;
}

int ReadBuildOptions(int argc, char** argv, BuildOptions& o) {
    BuildArguments args;
    std::vector<GivenOption> fromFile;
    std::string complaint = ReadBuildArguments(argc, argv, args);
    if (args.help) {
        o.help = true;
        return ShowBuildUsage(nullptr);
    }
    if (!complaint.empty()) return ShowBuildUsage(complaint.c_str());
    if (!args.project.empty() && !ReadProjectFile(args.project, fromFile, complaint)) {
        ReportError(complaint);
        return kExitUsage;
    }
    bool fileError = false;
    complaint = ApplyBuildOptions(MergeGivenOptions(fromFile, args.given),
                                  FindDataFile("zvsfx.exe", ZV_DEFAULT_STUB), o, fileError);
    if (o.failed) return kExitFailure;
    if (fileError) {
        ReportError(complaint);
        return kExitUsage;
    }
    if (!complaint.empty()) return ShowBuildUsage(complaint.c_str());
    return AddDefaultLanguage(o);
}

} // namespace

int RunBuildCommand(int argc, char** argv) {
    BuildOptions o;
    const int read = ReadBuildOptions(argc, argv, o);
    if (read != kExitOk || o.help) return read;
    ShowWarnings(o.verbosity != Verbosity::Quiet);
    return BuildPackageFile(o) ? kExitOk : kExitFailure;
}

} // namespace zvpack
