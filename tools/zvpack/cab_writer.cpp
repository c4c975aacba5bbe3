// The host-side Microsoft Cabinet writer.
//
// A single cabinet is written by the streaming writer (cab_stream_writer.h); a spanning set here.
//
// Writing happens in two passes. The layout pass walks the folders in order, encodes their data
// blocks one at a time and decides which cabinet of the set each block (or each part of a split
// block) and each file entry goes to, keeping a running count of every cabinet's size. The emit pass
// then writes each cabinet's header, folder entries, file entries and data blocks from that record.
//
// A folder that runs past the end of a cabinet continues as folder 0 of the next one, but only up to
// the end of the file that is cut by the cabinet boundary: the continued part of a folder then holds
// nothing but files continued from the previous cabinet, which is the only shape a reader that
// decodes folders front to back can serve (a file that started in the continued part would need the
// folder's bytes from the previous cabinet). Later files of the same input folder go to a new folder.
//
// Life of a folder across a boundary (C = current cabinet):
//   block fits                        -> placed whole in C
//   block part fits                   -> first part in C (uncompressed size 0), rest in C+1; the files
//                                        with bytes in that block continue; the folder ends with them
//   nothing fits, a file is cut at it -> that file continues; the folder goes on in C+1 to its end
//   nothing fits, no file is cut      -> the folder ends; the following files start a new one in C+1
#include "cab_writer.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "cab_stream_writer.h"
#include "cabinet_checksum.h"
#include "folder_encoder.h"

namespace zvpack {
namespace {

using cabinet_detail::PutLe16;
using cabinet_detail::PutLe32;

// ---------------------------------------------------------------------------------------------------
// Layout records

struct FileRec {
    const CabFileSpec* spec;
    std::size_t segment = 0;
    std::uint64_t start = 0; // offset in its input folder's byte stream
    std::uint64_t end = 0;
    int firstCab = -1; // cabinet listing the file first (its normal entry or 0xFFFE)
    int lastCab = -1;  // cabinet listing it last
};

struct BlockRec {
    std::vector<std::uint8_t> payload;
    std::uint64_t start = 0; // offset of its first byte in its input folder's stream
    std::uint32_t uncompressed = 0;
    int cab = 0;               // cabinet of the (first) part
    std::uint32_t splitAt = 0; // payload bytes in `cab`; the rest is in cab + 1 (== size: not split)
    bool Split() const { return splitAt < payload.size(); }
    int LastCab() const { return Split() ? cab + 1 : cab; }
};

struct SegmentRec {
    std::uint16_t typeWord = 0;
    std::uint64_t start = 0; // offset in its input folder's stream
    std::size_t firstFile = 0;
    int homeCab = 0;
    std::vector<BlockRec> blocks;
    int LastCab() const { return blocks.empty() ? homeCab : blocks.back().LastCab(); }
};

struct CabAccount {
    std::uint64_t bytes = 0;         // size so far
    std::uint64_t payloadBefore = 0; // payload bytes of the set in earlier cabinets
    std::uint64_t payload = 0;       // payload bytes in this cabinet
    bool hasData = false;
};

std::string NameFor(const std::vector<std::string>& names, std::size_t index, const char* prefix,
                    const char* suffix) {
    if (index < names.size()) return names[index];
    return prefix + std::to_string(index + 1) + suffix;
}

class Layout {
  public:
    Layout(const CabWriterOptions& o, std::string& error)
        : o_(o), error_(error), spanning_(o.maxCabinetSize != 0 || !o.splitPoints.empty()),
          reserve_(o.reserveFlag || o.headerReserve || o.folderReserve || o.dataReserve),
          folderEntry_(CAB_FOLDER_ENTRY_SIZE + o.folderReserve),
          dataHeader_(CAB_DATA_HEADER_SIZE + o.dataReserve) {}

    bool Run(const std::vector<CabFolderSpec>& folders) {
        if (o_.blockSize == 0 || o_.blockSize > CAB_MAX_BLOCK_SIZE)
            return Fail("block size must be 1 to 32768");
        if (o_.mszipLevel < 0 || o_.mszipLevel > 9) return Fail("MSZIP level must be 0 to 9");
        OpenCabinet();
        for (const CabFolderSpec& f : folders)
            if (!LayoutFolder(f)) return false;
        return true;
    }

    std::vector<FileRec> files;
    std::vector<SegmentRec> segments;
    std::vector<CabAccount> cabs;
    bool reserve() const { return reserve_; }

  private:
    bool Fail(const std::string& what) {
        error_ = what;
        return false;
    }

    std::uint64_t HeaderSize(std::size_t cab) const {
        std::uint64_t n = CAB_HEADER_SIZE;
        if (reserve_) n += CAB_RESERVE_SIZES_SIZE + o_.headerReserve;
        if (cab > 0)
            n += NameFor(o_.cabinetNames, cab - 1, "disk", ".cab").size() + 1 +
                 NameFor(o_.diskNames, cab - 1, "Disk ", "").size() + 1;
        // A cabinet of a set may get a successor; the room for its names is kept in every cabinet.
        if (spanning_)
            n += NameFor(o_.cabinetNames, cab + 1, "disk", ".cab").size() + 1 +
                 NameFor(o_.diskNames, cab + 1, "Disk ", "").size() + 1;
        return n;
    }

    static std::uint64_t EntrySize(const FileRec& f) { return CAB_FILE_ENTRY_SIZE + f.spec->name.size() + 1; }

    void OpenCabinet() {
        CabAccount a;
        if (!cabs.empty()) a.payloadBefore = cabs.back().payloadBefore + cabs.back().payload;
        cabs.push_back(a);
        cabs.back().bytes = HeaderSize(cabs.size() - 1);
    }
    int Cur() const { return static_cast<int>(cabs.size()) - 1; }

    // Payload bytes that still fit into the current cabinet after `overhead` more bytes of headers.
    std::int64_t Room(std::uint64_t overhead) const {
        std::int64_t room = std::numeric_limits<std::int64_t>::max();
        const CabAccount& a = cabs.back();
        if (o_.maxCabinetSize)
            room =
                static_cast<std::int64_t>(o_.maxCabinetSize) - static_cast<std::int64_t>(a.bytes + overhead);
        const std::size_t c = cabs.size() - 1;
        if (c < o_.splitPoints.size())
            room = std::min(room, static_cast<std::int64_t>(o_.splitPoints[c]) -
                                      static_cast<std::int64_t>(a.payloadBefore + a.payload));
        return room;
    }

    void Gather(std::size_t firstFile, std::uint64_t from, std::uint64_t to,
                std::vector<std::uint8_t>& out) const {
        out.clear();
        for (std::size_t i = firstFile; i < files.size() && from < to; ++i) {
            const FileRec& f = files[i];
            if (f.end <= from) continue;
            const std::uint64_t a = std::max(from, f.start), b = std::min(to, f.end);
            out.insert(out.end(), f.spec->data.begin() + static_cast<std::ptrdiff_t>(a - f.start),
                       f.spec->data.begin() + static_cast<std::ptrdiff_t>(b - f.start));
            from = b;
        }
    }

    bool Encode(FolderEncoder& encoder, std::size_t firstFile, std::uint64_t from, std::uint64_t to,
                bool last, BlockRec& block) {
        Gather(firstFile, from, to, scratch_);
        block.start = from;
        block.uncompressed = static_cast<std::uint32_t>(to - from);
        std::string why;
        if (!encoder.EncodeBlock(scratch_.data(), scratch_.size(), last, block.payload, why))
            return Fail(why);
        block.splitAt = static_cast<std::uint32_t>(block.payload.size());
        return true;
    }

    // Places the entries of files `next`.. that start before `before` (or at it, when `atEnd`) into
    // the current cabinet under `segment`.
    void PlaceEntries(std::size_t& next, std::size_t last, std::uint64_t before, bool atEnd,
                      std::size_t segment) {
        for (; next < last && (files[next].start < before || (atEnd && files[next].start == before));
             ++next) {
            FileRec& f = files[next];
            f.segment = segment;
            f.firstCab = f.lastCab = Cur();
            cabs.back().bytes += EntrySize(f);
        }
    }

    std::uint64_t EntriesSize(std::size_t next, std::size_t last, std::uint64_t before) const {
        std::uint64_t n = 0;
        for (; next < last && files[next].start < before; ++next)
            n += EntrySize(files[next]);
        return n;
    }

    // Starts the next cabinet, into which folder `seg` continues (as its folder 0): the files of the
    // folder that have bytes at or past `cut` continue there. Returns the end of the last of them.
    std::uint64_t ContinueInto(std::size_t seg, std::uint64_t cut) {
        OpenCabinet();
        std::uint64_t end = cut;
        for (std::size_t i = segments[seg].firstFile; i < files.size() && files[i].firstCab >= 0; ++i) {
            FileRec& f = files[i];
            if (f.segment == seg && f.end > cut && f.start < f.end) {
                f.lastCab = Cur();
                cabs.back().bytes += EntrySize(f);
                end = std::max(end, f.end);
            }
        }
        cabs.back().bytes += folderEntry_;
        return end;
    }

    // Ends the current cabinet when not one more payload byte fits. The last block placed in it is
    // split so that its last byte opens the next cabinet: every cabinet of a set then hands a folder
    // on to the next one, which extractors that find the next cabinet only through a continued folder
    // rely on (they also take a continued folder to begin with the rest of a split block). Folders
    // without data that came after that block move on with their files. `end` receives the end of
    // the continued files.
    bool BreakCabinet(std::uint64_t& end) {
        if (lastSeg_ >= segments.size() || segments[lastSeg_].blocks.empty())
            return Fail("cabinet size too small for a data block");
        const std::size_t seg = lastSeg_;
        BlockRec& b = segments[seg].blocks.back();
        if (b.cab != Cur() || b.Split() || b.payload.size() < 2)
            return Fail("cabinet size too small: a data block would span more than two cabinets");
        b.splitAt = static_cast<std::uint32_t>(b.payload.size() - 1);
        cabs.back().bytes -= 1;
        cabs.back().payload -= 1;
        end = ContinueInto(seg, b.start);
        CabAccount& a = cabs.back();
        a.bytes += dataHeader_ + 1;
        a.payload += 1;
        a.hasData = true;
        for (std::size_t t = seg + 1; t < segments.size(); ++t) {
            segments[t].homeCab = Cur();
            cabs[cabs.size() - 2].bytes -= folderEntry_;
            a.bytes += folderEntry_;
            for (FileRec& f : files)
                if (f.segment == t && f.firstCab >= 0) {
                    f.firstCab = f.lastCab = Cur();
                    cabs[cabs.size() - 2].bytes -= EntrySize(f);
                    a.bytes += EntrySize(f);
                }
        }
        return true;
    }

    bool LayoutFolder(const CabFolderSpec& folder) {
        const std::size_t first = files.size();
        std::uint64_t total = 0;
        for (const CabFileSpec& s : folder.files) {
            if (s.name.empty() || s.name.size() > CAB_MAX_NAME || s.name.find('\0') != std::string::npos)
                return Fail("file name must be 1 to 255 bytes without NUL: " + s.name);
            if (s.data.size() > 0xFFFFFFFFu) return Fail("file larger than 4 GiB: " + s.name);
            FileRec f{&s};
            f.start = total;
            total += s.data.size();
            f.end = total;
            files.push_back(f);
        }
        const std::size_t last = files.size();
        const CabMethod method{folder.compression, folder.windowBits, folder.level};
        const std::uint16_t word = folder.typeWord ? *folder.typeWord : method.TypeWord();
        // One encoder runs through each folder, across the cabinets it spans; a folder that a cabinet
        // break starts anew (the decoder resets there) starts a new encoder.
        std::unique_ptr<FolderEncoder> encoder;
        auto makeEncoder = [&] {
            encoder = MakeFolderEncoder(method, o_.mszipLevel);
            return encoder != nullptr || Fail("this compression method or window size cannot be written");
        };
        // A block that a cabinet break makes us encode again needs the encoder as it was before the
        // block: a new one that encodes the blocks it remembers once more (the same bytes come out).
        auto rewindEncoder = [&](const SegmentRec& s) {
            if (!makeEncoder()) return false;
            const std::size_t remembered = std::min(encoder->BlocksRemembered(), s.blocks.size());
            std::vector<std::uint8_t> data, payload;
            std::string why;
            for (auto b = s.blocks.end() - static_cast<std::ptrdiff_t>(remembered); b != s.blocks.end();
                 ++b) {
                Gather(s.firstFile, b->start, b->start + b->uncompressed, data);
                if (!encoder->EncodeBlock(data.data(), data.size(), false, payload, why)) return Fail(why);
            }
            return true;
        };
        if (!makeEncoder()) return false;

        std::size_t next = first; // first file whose entry is not placed yet
        std::uint64_t segStart = 0;
        for (;;) {
            const std::size_t seg = segments.size();
            segments.push_back(SegmentRec{word, segStart, next, Cur(), {}});
            if (segStart != 0 && !rewindEncoder(segments[seg])) return false;
            cabs.back().bytes += folderEntry_;
            std::uint64_t segEnd = total, pos = segStart;
            while (pos < segEnd) {
                SegmentRec& s = segments[seg];
                // A folder that a cabinet break cuts short ends with a short block: its encoder is told it
                // is the last, as the decoder starts a new folder after it.
                const std::uint64_t blockEnd = std::min<std::uint64_t>(pos + o_.blockSize, segEnd);
                BlockRec block;
                if (!Encode(*encoder, s.firstFile, pos, blockEnd, blockEnd == segEnd, block)) return false;
                if (o_.onBlock) o_.onBlock(encoded_ += blockEnd - pos);
                const std::int64_t room = Room(dataHeader_ + EntriesSize(next, last, blockEnd));
                if (room >= static_cast<std::int64_t>(block.payload.size()) || !spanning_) {
                    PlaceEntries(next, last, blockEnd, false, seg);
                    PlaceBlock(seg, block, static_cast<std::uint32_t>(block.payload.size()));
                    pos = blockEnd;
                    continue;
                }
                if (room >= 1) {
                    // Split the block: its first part ends this cabinet, the rest opens the next.
                    PlaceEntries(next, last, blockEnd, false, seg);
                    const auto rest = static_cast<std::uint32_t>(block.payload.size() - room);
                    PlaceBlock(seg, block, static_cast<std::uint32_t>(room));
                    segEnd = ContinueInto(seg, pos);
                    if (Room(dataHeader_) < static_cast<std::int64_t>(rest))
                        return Fail("cabinet size too small: a data block would span more than two cabinets");
                    CabAccount& a = cabs.back();
                    a.bytes += dataHeader_ + rest;
                    a.payload += rest;
                    pos = blockEnd;
                    continue;
                }
                // Not one byte fits: the cabinet ends before this block.
                std::uint64_t end = 0;
                if (!BreakCabinet(end)) return false;
                if (!rewindEncoder(segments[seg])) return false;
                if (pos == segStart) continue; // this folder moved on whole
                if (end == pos) {
                    // No file runs on past the split block: the folder ends with it.
                    segEnd = pos;
                    break;
                }
                segEnd = end; // the block is encoded again, up to the end of the file that runs on
            }
            if (segEnd == total) {
                // Empty files at the input folder's end go with its last folder.
                PlaceEntries(next, last, segEnd, true, seg);
                break;
            }
            segStart = segEnd;
        }
        return true;
    }

    void PlaceBlock(std::size_t seg, BlockRec& block, std::uint32_t partSize) {
        CabAccount& a = cabs.back();
        block.cab = Cur();
        block.splitAt = partSize;
        a.bytes += dataHeader_ + partSize;
        a.payload += partSize;
        a.hasData = true;
        segments[seg].blocks.push_back(std::move(block));
        lastSeg_ = seg;
    }

    const CabWriterOptions& o_;
    std::string& error_;
    bool spanning_;
    bool reserve_;
    std::uint32_t folderEntry_;
    std::uint32_t dataHeader_;
    std::vector<std::uint8_t> scratch_;
    std::size_t lastSeg_ = static_cast<std::size_t>(-1); // folder of the last block placed
    std::uint64_t encoded_ = 0;                          // uncompressed bytes encoded, for onBlock
};

// ---------------------------------------------------------------------------------------------------
// Emitting

// Appends `n` zero bytes for a record whose fields are then written in place; returns where it starts.
std::size_t AddRecord(std::vector<std::uint8_t>& b, std::size_t n) {
    b.resize(b.size() + n);
    return b.size() - n;
}
void PutText(std::vector<std::uint8_t>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

struct BlockPart {
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t uncompressed;
};

bool Emit(const Layout& layout, const CabWriterOptions& o, CabinetSet& out, std::string& error) {
    const int count = static_cast<int>(layout.cabs.size());
    out = {};
    for (int c = 0; c < count; ++c) {
        // The folders with a part in this cabinet, in order, and their block parts.
        std::vector<std::size_t> segs;
        std::vector<std::vector<BlockPart>> parts;
        for (std::size_t s = 0; s < layout.segments.size(); ++s) {
            const SegmentRec& seg = layout.segments[s];
            if (seg.homeCab > c || seg.LastCab() < c) continue;
            segs.push_back(s);
            parts.emplace_back();
            for (const BlockRec& b : seg.blocks) {
                const auto size = static_cast<std::uint32_t>(b.payload.size());
                if (b.cab == c)
                    parts.back().push_back({b.payload.data(), b.splitAt, b.Split() ? 0 : b.uncompressed});
                else if (b.Split() && b.cab + 1 == c)
                    parts.back().push_back({b.payload.data() + b.splitAt, size - b.splitAt, b.uncompressed});
            }
        }
        // Continued files first, in the order the previous cabinet lists them, then this cabinet's own.
        std::vector<const FileRec*> entries;
        for (const FileRec& f : layout.files)
            if (f.firstCab < c && f.lastCab >= c) entries.push_back(&f);
        for (const FileRec& f : layout.files)
            if (f.firstCab == c) entries.push_back(&f);
        error = EntryCountProblem(segs.size(), entries.size());
        if (!error.empty()) return false;

        std::vector<std::uint8_t> b;
        CabinetLayout lay;
        lay.dataReserve = o.dataReserve;
        std::uint16_t flags = 0;
        if (c > 0) flags |= CAB_FLAG_PREVIOUS;
        if (c + 1 < count) flags |= CAB_FLAG_NEXT;
        if (layout.reserve()) flags |= CAB_FLAG_RESERVE;
        AddRecord(b, CAB_HEADER_SIZE); // the total size and the first file entry are set below
        std::copy_n("MSCF", 4, b.begin() + CAB_HEADER_SIGNATURE);
        PutLe16(&b[CAB_HEADER_VERSION], CAB_VERSION);
        PutLe16(&b[CAB_HEADER_FOLDERS], static_cast<std::uint32_t>(segs.size()));
        PutLe16(&b[CAB_HEADER_FILES], static_cast<std::uint32_t>(entries.size()));
        PutLe16(&b[CAB_HEADER_FLAGS], flags);
        PutLe16(&b[CAB_HEADER_SET_ID], o.setId);
        PutLe16(&b[CAB_HEADER_INDEX], static_cast<std::uint16_t>(o.firstIndex + c));
        if (flags & CAB_FLAG_RESERVE) {
            const std::size_t at = AddRecord(b, CAB_RESERVE_SIZES_SIZE);
            PutLe16(&b[at + CAB_RESERVE_HEADER], o.headerReserve);
            b[at + CAB_RESERVE_FOLDER] = o.folderReserve;
            b[at + CAB_RESERVE_DATA] = o.dataReserve;
            b.insert(b.end(), o.headerReserve, o.reserveFill);
        }
        if (flags & CAB_FLAG_PREVIOUS) {
            PutText(b, NameFor(o.cabinetNames, c - 1, "disk", ".cab"));
            PutText(b, NameFor(o.diskNames, c - 1, "Disk ", ""));
        }
        if (flags & CAB_FLAG_NEXT) {
            PutText(b, NameFor(o.cabinetNames, c + 1, "disk", ".cab"));
            PutText(b, NameFor(o.diskNames, c + 1, "Disk ", ""));
        }
        lay.firstFolderEntry = static_cast<std::uint32_t>(b.size());
        std::vector<std::size_t> folderAt;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const std::size_t at = AddRecord(b, CAB_FOLDER_ENTRY_SIZE); // the first data block is set below
            PutLe16(&b[at + CAB_FOLDER_BLOCKS], static_cast<std::uint32_t>(parts[i].size()));
            PutLe16(&b[at + CAB_FOLDER_TYPE], layout.segments[segs[i]].typeWord);
            b.insert(b.end(), o.folderReserve, o.reserveFill);
            folderAt.push_back(at);
        }
        PutLe32(&b[CAB_HEADER_FIRST_FILE], static_cast<std::uint32_t>(b.size()));
        for (const FileRec* f : entries) {
            const std::size_t idx = std::find(segs.begin(), segs.end(), f->segment) - segs.begin();
            const std::uint64_t offset = f->start - layout.segments[f->segment].start;
            std::uint16_t folder = static_cast<std::uint16_t>(idx);
            if (f->firstCab < c && f->lastCab > c)
                folder = CAB_FOLDER_CONTINUED_BOTH;
            else if (f->firstCab < c)
                folder = CAB_FOLDER_CONTINUED_FROM_PREVIOUS;
            else if (f->lastCab > c)
                folder = CAB_FOLDER_CONTINUED_TO_NEXT;
            if (offset > 0xFFFFFFFFu) {
                error = "folder larger than 4 GiB";
                return false;
            }
            const std::size_t at = AddRecord(b, CAB_FILE_ENTRY_SIZE);
            lay.fileEntries.push_back(static_cast<std::uint32_t>(at));
            PutLe32(&b[at + CAB_FILE_SIZE], static_cast<std::uint32_t>(f->spec->data.size()));
            PutLe32(&b[at + CAB_FILE_OFFSET], static_cast<std::uint32_t>(offset));
            PutLe16(&b[at + CAB_FILE_FOLDER], folder);
            PutLe16(&b[at + CAB_FILE_DATE], f->spec->date);
            PutLe16(&b[at + CAB_FILE_TIME], f->spec->time);
            PutLe16(&b[at + CAB_FILE_ATTRIBUTES], f->spec->attributes);
            PutText(b, f->spec->name);
        }
        for (std::size_t i = 0; i < segs.size(); ++i) {
            PutLe32(&b[folderAt[i] + CAB_FOLDER_FIRST_BLOCK], static_cast<std::uint32_t>(b.size()));
            for (const BlockPart& p : parts[i]) {
                const std::size_t at = AddRecord(b, CAB_DATA_HEADER_SIZE);
                lay.dataBlocks.push_back(static_cast<std::uint32_t>(at));
                PutLe16(&b[at + CAB_DATA_PAYLOAD_SIZE], p.size);
                PutLe16(&b[at + CAB_DATA_UNCOMPRESSED_SIZE], p.uncompressed);
                b.insert(b.end(), o.dataReserve, o.reserveFill);
                b.insert(b.end(), p.data, p.data + p.size);
                if (o.checksums) RecomputeDataBlockChecksum(b, at, o.dataReserve);
            }
        }
        if (b.size() > 0xFFFFFFFFu) {
            error = "cabinet larger than 4 GiB";
            return false;
        }
        PutLe32(&b[CAB_HEADER_TOTAL_SIZE], static_cast<std::uint32_t>(b.size()));
        if (o.maxCabinetSize && b.size() > o.maxCabinetSize) {
            error = "internal error: cabinet " + std::to_string(c + 1) + " exceeds the maximum size";
            return false;
        }
        out.names.push_back(NameFor(o.cabinetNames, c, "disk", ".cab"));
        out.cabinets.push_back(std::move(b));
        out.layouts.push_back(std::move(lay));
    }
    return true;
}

} // namespace

std::string EntryCountProblem(std::size_t folders, std::size_t files) {
    constexpr std::size_t kLimit = CAB_FIRST_SPECIAL_FOLDER; // indexes from here up mark continued files
    const auto problem = [](std::size_t count, const char* what) {
        return std::to_string(count) + " " + what + ", more than the " + std::to_string(kLimit) +
               " one cabinet can hold";
    };
    if (files > kLimit) return problem(files, "files");
    if (folders > kLimit) return problem(folders, "folders");
    return {};
}

bool WriteCabinetSet(const std::vector<CabFolderSpec>& folders, const CabWriterOptions& options,
                     CabinetSet& out, std::string& error) {
    if (options.maxCabinetSize == 0 && options.splitPoints.empty()) {
        // One cabinet: the streaming writer's, into memory.
        MemoryCabinetSink sink;
        out = {};
        out.layouts.emplace_back();
        if (!WriteCabinetStream(folders, options, sink, error, &out.layouts.back())) {
            if (error.empty()) error = "an input file cannot be read";
            return false;
        }
        out.names.push_back(NameFor(options.cabinetNames, 0, "disk", ".cab"));
        out.cabinets.push_back(std::move(sink.bytes));
        return true;
    }
    Layout layout(options, error);
    if (!layout.Run(folders)) return false;
    return Emit(layout, options, out, error);
}

std::vector<std::uint8_t> MakeCabinet(const std::vector<CabFolderSpec>& folders,
                                      const CabWriterOptions& options) {
    CabinetSet set;
    std::string error;
    if (!WriteCabinetSet(folders, options, set, error)) return {};
    return std::move(set.cabinets.front());
}

std::uint32_t DataBlockChecksum(const std::uint8_t* cabinet, std::size_t size, std::size_t blockOffset,
                                std::uint8_t dataReserve) {
    const std::size_t header = CAB_DATA_HEADER_SIZE + dataReserve;
    if (blockOffset + header > size) return 0;
    const std::uint8_t* block = cabinet + blockOffset;
    const std::size_t payload = cabinet_detail::Le16(block + CAB_DATA_PAYLOAD_SIZE);
    const auto n = static_cast<std::uint32_t>(std::min(payload, size - blockOffset - header));
    const std::uint32_t sum = CabinetChecksum(block + header, n, 0);
    return CabinetChecksum(block + CAB_DATA_PAYLOAD_SIZE,
                           static_cast<std::uint32_t>(header - CAB_DATA_PAYLOAD_SIZE), sum);
}

void RecomputeDataBlockChecksum(std::vector<std::uint8_t>& cabinet, std::size_t blockOffset,
                                std::uint8_t dataReserve) {
    PutLe32(&cabinet[blockOffset + CAB_DATA_CHECKSUM],
            DataBlockChecksum(cabinet.data(), cabinet.size(), blockOffset, dataReserve));
}

} // namespace zvpack
