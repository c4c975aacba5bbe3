// The host-side Microsoft Cabinet writer.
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

#include "folder_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zvpack {
namespace {

constexpr std::uint32_t kFixedHeaderSize = 36;
constexpr std::uint32_t kFolderEntrySize = 8;
constexpr std::uint32_t kFileEntrySize = 16;
constexpr std::uint32_t kDataHeaderSize = 8;
constexpr std::size_t kMaxName = 255;
constexpr std::uint16_t kFlagPrev = 1, kFlagNext = 2, kFlagReserve = 4;
// Files and folders per cabinet: folder indexes 0xFFFD and above mean "continued".
constexpr std::size_t kMaxEntries = 0xFFFC;

// ---------------------------------------------------------------------------------------------------
// Block encoding

class MszipEncoder {
  public:
    explicit MszipEncoder(int level) : level_(level) {}
    ~MszipEncoder() {
        if (ready_) deflateEnd(&z_);
    }
    MszipEncoder(const MszipEncoder&) = delete;
    MszipEncoder& operator=(const MszipEncoder&) = delete;

    // "CK" and one deflate stream of `n` bytes; `history` (32768 bytes or null) is the previous block.
    bool Encode(const std::uint8_t* data, std::size_t n, const std::uint8_t* history,
                std::vector<std::uint8_t>& out) {
        if (!ready_) {
            std::memset(&z_, 0, sizeof z_);
            // memLevel 9 keeps zlib's symbol buffer at 32 Ki entries, so a block is rarely cut into
            // several deflate blocks, each of which would add its own header.
            if (deflateInit2(&z_, level_, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
            ready_ = true;
        } else if (deflateReset(&z_) != Z_OK) {
            return false;
        }
        if (history && deflateSetDictionary(&z_, history, CAB_BLOCK_SIZE) != Z_OK) return false;
        out.assign(2 + deflateBound(&z_, static_cast<uLong>(n)) + 16, 0);
        out[0] = 'C';
        out[1] = 'K';
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(n);
        z_.next_out = out.data() + 2;
        z_.avail_out = static_cast<uInt>(out.size() - 2);
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(out.size() - z_.avail_out);
        // Never larger than one stored deflate block: a reader's compressed buffer holds 32768 + 12.
        if (out.size() > 2 + 5 + n) EncodeAsStoredBlock(data, n, out);
        return true;
    }

  private:
    // A final stored deflate block: header bits 1 (last) and 00 (stored) padded to a byte, LEN, NLEN.
    static void EncodeAsStoredBlock(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
        const auto len = static_cast<std::uint16_t>(n);
        out = {'C',
               'K',
               0x01,
               static_cast<std::uint8_t>(len),
               static_cast<std::uint8_t>(len >> 8),
               static_cast<std::uint8_t>(~len),
               static_cast<std::uint8_t>(~len >> 8)};
        out.insert(out.end(), data, data + n);
    }

    int level_;
    bool ready_ = false;
    z_stream z_;
};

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
        : o_(o), error_(error), encoder_(o.mszipLevel),
          spanning_(o.maxCabinetSize != 0 || !o.splitPoints.empty()),
          reserve_(o.reserveFlag || o.headerReserve || o.folderReserve || o.dataReserve),
          folderEntry_(kFolderEntrySize + o.folderReserve), dataHeader_(kDataHeaderSize + o.dataReserve) {}

    bool Run(const std::vector<CabFolderSpec>& folders) {
        if (o_.blockSize == 0 || o_.blockSize > CAB_BLOCK_SIZE) return Fail("block size must be 1 to 32768");
        if (o_.mszipLevel < 1 || o_.mszipLevel > 9) return Fail("MSZIP level must be 1 to 9");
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
        std::uint64_t n = kFixedHeaderSize;
        if (reserve_) n += 4 + o_.headerReserve;
        if (cab > 0)
            n += NameFor(o_.cabinetNames, cab - 1, "disk", ".cab").size() + 1 +
                 NameFor(o_.diskNames, cab - 1, "Disk ", "").size() + 1;
        // A cabinet of a set may get a successor; the room for its names is kept in every cabinet.
        if (spanning_)
            n += NameFor(o_.cabinetNames, cab + 1, "disk", ".cab").size() + 1 +
                 NameFor(o_.diskNames, cab + 1, "Disk ", "").size() + 1;
        return n;
    }

    static std::uint64_t EntrySize(const FileRec& f) { return kFileEntrySize + f.spec->name.size() + 1; }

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

    bool Encode(CabCompression method, std::size_t firstFile, std::uint64_t from, std::uint64_t to,
                const std::vector<std::uint8_t>* history, FolderEncoder* folderEncoder, bool last,
                BlockRec& block) {
        Gather(firstFile, from, to, scratch_);
        block.start = from;
        block.uncompressed = static_cast<std::uint32_t>(to - from);
        if (method == CabCompression::Stored) {
            block.payload = scratch_;
        } else if (folderEncoder) {
            std::string why;
            if (!folderEncoder->EncodeBlock(scratch_.data(), scratch_.size(), last, block.payload, why))
                return Fail(why);
        } else {
            const bool refer = history && history->size() == CAB_BLOCK_SIZE;
            if (!encoder_.Encode(scratch_.data(), scratch_.size(), refer ? history->data() : nullptr,
                                 block.payload))
                return Fail("zlib could not compress a block");
        }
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
            if (s.name.empty() || s.name.size() > kMaxName || s.name.find('\0') != std::string::npos)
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
        const std::uint16_t word =
            folder.typeWord ? *folder.typeWord
            : method.compression == CabCompression::Lzx || method.compression == CabCompression::Quantum
                ? method.TypeWord()
                : static_cast<std::uint16_t>(folder.compression);
        // LZX and Quantum keep one encoder through each folder, across the cabinets it spans; a folder
        // that a cabinet break starts anew (the decoder resets there) starts a new encoder.
        std::unique_ptr<FolderEncoder> folderEncoder;
        const bool stateful =
            method.compression == CabCompression::Lzx || method.compression == CabCompression::Quantum;
        auto makeEncoder = [&] {
            folderEncoder = method.compression == CabCompression::Lzx
                                ? MakeLzxEncoder(method.windowBits, method.level)
                                : MakeQuantumEncoder(method.windowBits, method.level);
            return folderEncoder != nullptr ||
                   Fail("this compression method or window size cannot be written");
        };
        // A block that a cabinet break makes us encode again needs the encoder as it was before the
        // block: a new one that encodes the folder's blocks so far once more (the same bytes come out).
        auto rewindEncoder = [&](const SegmentRec& s) {
            if (!stateful) return true;
            if (!makeEncoder()) return false;
            std::vector<std::uint8_t> data, payload;
            std::string why;
            for (const BlockRec& b : s.blocks) {
                Gather(s.firstFile, b.start, b.start + b.uncompressed, data);
                if (!folderEncoder->EncodeBlock(data.data(), data.size(), false, payload, why))
                    return Fail(why);
            }
            return true;
        };
        if (stateful && !makeEncoder()) return false;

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
                if (!Encode(folder.compression, s.firstFile, pos, blockEnd,
                            s.blocks.empty() ? nullptr : &history_, folderEncoder.get(), blockEnd == segEnd,
                            block))
                    return false;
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
        history_.swap(scratch_);
        lastSeg_ = seg;
    }

    const CabWriterOptions& o_;
    std::string& error_;
    MszipEncoder encoder_;
    bool spanning_;
    bool reserve_;
    std::uint32_t folderEntry_;
    std::uint32_t dataHeader_;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> history_;                  // bytes of the last block placed
    std::size_t lastSeg_ = static_cast<std::size_t>(-1); // folder of the last block placed
};

// ---------------------------------------------------------------------------------------------------
// Emitting

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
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
        if (segs.size() > kMaxEntries || entries.size() > kMaxEntries) {
            error = "too many folders or files for one cabinet";
            return false;
        }

        std::vector<std::uint8_t> b;
        CabinetLayout lay;
        lay.dataReserve = o.dataReserve;
        b.insert(b.end(), {'M', 'S', 'C', 'F'});
        Put32(b, 0);
        Put32(b, 0); // total size, set below
        Put32(b, 0);
        Put32(b, 0); // first file entry, set below
        Put32(b, 0);
        b.push_back(3);
        b.push_back(1);
        Put16(b, static_cast<std::uint32_t>(segs.size()));
        Put16(b, static_cast<std::uint32_t>(entries.size()));
        std::uint16_t flags = 0;
        if (c > 0) flags |= kFlagPrev;
        if (c + 1 < count) flags |= kFlagNext;
        if (layout.reserve()) flags |= kFlagReserve;
        Put16(b, flags);
        Put16(b, o.setId);
        Put16(b, static_cast<std::uint16_t>(o.firstIndex + c));
        if (layout.reserve()) {
            Put16(b, o.headerReserve);
            b.push_back(o.folderReserve);
            b.push_back(o.dataReserve);
            b.insert(b.end(), o.headerReserve, o.reserveFill);
        }
        if (flags & kFlagPrev) {
            PutText(b, NameFor(o.cabinetNames, c - 1, "disk", ".cab"));
            PutText(b, NameFor(o.diskNames, c - 1, "Disk ", ""));
        }
        if (flags & kFlagNext) {
            PutText(b, NameFor(o.cabinetNames, c + 1, "disk", ".cab"));
            PutText(b, NameFor(o.diskNames, c + 1, "Disk ", ""));
        }
        lay.firstFolderEntry = static_cast<std::uint32_t>(b.size());
        std::vector<std::size_t> folderAt;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            folderAt.push_back(b.size());
            Put32(b, 0); // first data block, set below
            Put16(b, static_cast<std::uint32_t>(parts[i].size()));
            Put16(b, layout.segments[segs[i]].typeWord);
            b.insert(b.end(), o.folderReserve, o.reserveFill);
        }
        Set32(b, 16, static_cast<std::uint32_t>(b.size()));
        for (const FileRec* f : entries) {
            lay.fileEntries.push_back(static_cast<std::uint32_t>(b.size()));
            const std::size_t idx = std::find(segs.begin(), segs.end(), f->segment) - segs.begin();
            const std::uint64_t offset = f->start - layout.segments[f->segment].start;
            std::uint16_t folder = static_cast<std::uint16_t>(idx);
            if (f->firstCab < c && f->lastCab > c)
                folder = CAB_FOLDER_CONTINUED_PREV_AND_NEXT;
            else if (f->firstCab < c)
                folder = CAB_FOLDER_CONTINUED_FROM_PREV;
            else if (f->lastCab > c)
                folder = CAB_FOLDER_CONTINUED_TO_NEXT;
            if (offset > 0xFFFFFFFFu) {
                error = "folder larger than 4 GiB";
                return false;
            }
            Put32(b, static_cast<std::uint32_t>(f->spec->data.size()));
            Put32(b, static_cast<std::uint32_t>(offset));
            Put16(b, folder);
            Put16(b, f->spec->date);
            Put16(b, f->spec->time);
            Put16(b, f->spec->attributes);
            PutText(b, f->spec->name);
        }
        for (std::size_t i = 0; i < segs.size(); ++i) {
            Set32(b, folderAt[i], static_cast<std::uint32_t>(b.size()));
            for (const BlockPart& p : parts[i]) {
                const std::size_t at = b.size();
                lay.dataBlocks.push_back(static_cast<std::uint32_t>(at));
                Put32(b, 0);
                Put16(b, p.size);
                Put16(b, p.uncompressed);
                b.insert(b.end(), o.dataReserve, o.reserveFill);
                b.insert(b.end(), p.data, p.data + p.size);
                if (o.checksums) RecomputeDataBlockChecksum(b, at, o.dataReserve);
            }
        }
        if (b.size() > 0xFFFFFFFFu) {
            error = "cabinet larger than 4 GiB";
            return false;
        }
        Set32(b, 8, static_cast<std::uint32_t>(b.size()));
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

void ToDosDateTime(std::time_t t, std::uint16_t& date, std::uint16_t& time) {
    std::tm tm{};
    localtime_r(&t, &tm);
    const int year = tm.tm_year + 1900;
    if (year < 1980) {
        date = DosDate(1980, 1, 1);
        time = 0;
    } else if (year > 2107) {
        date = DosDate(2107, 12, 31);
        time = DosTime(23, 59, 58);
    } else {
        date = DosDate(year, tm.tm_mon + 1, tm.tm_mday);
        time = DosTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
}

std::time_t FromDosDateTime(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

bool WriteCabinetSet(const std::vector<CabFolderSpec>& folders, const CabWriterOptions& options,
                     CabinetSet& out, std::string& error) {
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

std::uint32_t CabChecksum(const std::uint8_t* data, std::size_t size, std::uint32_t seed) {
    std::uint32_t sum = seed;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4)
        sum ^= static_cast<std::uint32_t>(data[i]) | static_cast<std::uint32_t>(data[i + 1]) << 8 |
               static_cast<std::uint32_t>(data[i + 2]) << 16 | static_cast<std::uint32_t>(data[i + 3]) << 24;
    std::uint32_t tail = 0;
    for (; i < size; ++i)
        tail = tail << 8 | data[i];
    return sum ^ tail;
}

std::uint32_t DataBlockChecksum(const std::uint8_t* cabinet, std::size_t size, std::size_t blockOffset,
                                std::uint8_t dataReserve) {
    const std::size_t header = kDataHeaderSize + dataReserve;
    if (blockOffset + header > size) return 0;
    const std::size_t payload = cabinet[blockOffset + 4] | cabinet[blockOffset + 5] << 8;
    const std::size_t n = std::min(payload, size - blockOffset - header);
    const std::uint32_t s = CabChecksum(cabinet + blockOffset + header, n, 0);
    return CabChecksum(cabinet + blockOffset + 4, header - 4, s);
}

void RecomputeDataBlockChecksum(std::vector<std::uint8_t>& cabinet, std::size_t blockOffset,
                                std::uint8_t dataReserve) {
    Set32(cabinet, blockOffset, DataBlockChecksum(cabinet.data(), cabinet.size(), blockOffset, dataReserve));
}

bool ParseCabMethod(const std::string& text, CabMethod& method) {
    const auto colon = text.find(':');
    const std::string name = text.substr(0, colon);
    unsigned low = 0, high = 0;
    if (name == "none" || name == "mszip") {
        if (colon != std::string::npos) return false;
        method = {name == "none" ? CabCompression::Stored : CabCompression::Mszip, 0, EncoderLevel::Fast};
        return true;
    }
    if (name == "lzx") {
        method = {CabCompression::Lzx, 21, EncoderLevel::Fast};
        low = 15;
        high = 21;
    } else if (name == "quantum") {
        method = {CabCompression::Quantum, 21, EncoderLevel::Fast};
        low = 10;
        high = 21;
    } else {
        return false;
    }
    if (colon == std::string::npos) return true;
    // Then a window size, a level, or both in that order.
    const std::string rest = text.substr(colon + 1);
    const auto second = rest.find(':');
    std::string word = rest.substr(0, second);
    const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        if (word.size() > 2) return false;
        method.windowBits = static_cast<unsigned>(std::stoul(word));
        if (method.windowBits < low || method.windowBits > high) return false;
        if (second == std::string::npos) return true;
        word = rest.substr(second + 1);
    } else if (second != std::string::npos) {
        return false;
    }
    if (word == "best")
        method.level = EncoderLevel::Best;
    else if (word != "fast")
        return false;
    return true;
}

} // namespace zvpack
