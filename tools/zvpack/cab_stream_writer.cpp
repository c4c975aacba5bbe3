// Writing one stand-alone cabinet as a stream.
#include "cab_stream_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cabinet_checksum.h"
#include "folder_encoder.h"
#include "messages.h"

namespace zvpack {

// Begin discards anything held from an earlier cabinet and fills the head's room with zeros, so
// Data appends the blocks behind it and Head can overwrite the front in place.
bool MemoryCabinetSink::Begin(std::size_t headSize) {
    bytes.assign(headSize, 0);
    return true;
}

bool MemoryCabinetSink::Data(const std::uint8_t* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
}

// Head copies over the front of `bytes`, so the head must be no longer than the room Begin made;
// Run's headSize is counted to match what MakeHead builds.
bool MemoryCabinetSink::Head(const std::vector<std::uint8_t>& head) {
    std::copy(head.begin(), head.end(), bytes.begin());
    return true;
}

// start_ keeps where this cabinet begins in the output, the offset at which Head later writes the
// finished head.
bool OutputCabinetSink::Begin(std::size_t headSize) {
    start_ = out_.Size();
    return out_.Truncate(start_ + headSize);
}

bool OutputCabinetSink::Data(const std::uint8_t* bytes, std::size_t size) {
    return out_.Write(bytes, size);
}

// The head goes back to start_, into the room Begin kept, after every data block has been written.
bool OutputCabinetSink::Head(const std::vector<std::uint8_t>& head) {
    return out_.WriteAt(start_, head.data(), head.size());
}

namespace {

using cabinet_detail::PutLe16;
using cabinet_detail::PutLe32;

// The bytes of a folder's files one after another, read a block at a time: from memory, or from the
// file each names (opened when its first byte is wanted, closed after its last).
class FolderBytes {
  public:
    // Only a reference to the file list is kept, so the list must outlive this reader.
    explicit FolderBytes(const std::vector<CabFileSpec>& files) : files_(files) {}
    ~FolderBytes() { Close(); }
    FolderBytes(const FolderBytes&) = delete;
    FolderBytes& operator=(const FolderBytes&) = delete;

    // Sets `out` to the next `size` bytes; false after reporting a file that cannot be read or has changed.
    bool Next(std::size_t size, std::vector<std::uint8_t>& out) {
        // Next walks the files in order and takes from each until `size` bytes are gathered. For
        // example, with files of 3, 0 and 5 bytes, Next(4) takes 3 from the first, skips the empty
        // one and takes 1 from the third. The caller must not ask past the folder's last byte, or
        // index_ would run off the list.
        out.resize(size);
        for (std::size_t done = 0; done < size;) {
            // A while loop here steps over empty files as well as finished ones, and closes each
            // finished file first, so at most one file is open at a time.
            while (offset_ == files_[index_].Size()) {
                Close();
                ++index_;
                offset_ = 0;
            }
            const CabFileSpec& f = files_[index_];
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(size - done, f.Size() - offset_));
            // A spec without a source path carries its bytes in `data`.
            if (f.source.empty())
                std::memcpy(out.data() + done, f.data.data() + offset_, n);
            else if (!Read(f, out.data() + done, n))
                return false;
            offset_ += n;
            done += n;
        }
        return true;
    }

  private:
    // The file is opened lazily, when its first byte is wanted. Later calls for the same file go
    // on reading from where the last read stopped, so its bytes must be asked for strictly in
    // order.
    bool Read(const CabFileSpec& f, std::uint8_t* to, std::size_t n) {
        if (fd_ < 0) {
            fd_ = open(f.source.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                ReportSystemError(f.source, "cannot open");
                return false;
            }
            struct stat st;
            // The size on disk must still equal the size recorded in the spec; any difference is
            // reported as a change before a byte is read.
            if (fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != f.sourceSize)
                return Changed(f);
            posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
        while (n > 0) {
            const ssize_t got = read(fd_, to, n);
            // A read cut short by a signal is retried rather than treated as a failure.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                ReportSystemError(f.source, "cannot read");
                return false;
            }
            // End of file before the expected count means the file shrank after it was opened.
            if (got == 0) return Changed(f);
            to += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    static bool Changed(const CabFileSpec& f) {
        ReportError(f.source,
                    "changed while being packed (it was " + std::to_string(f.sourceSize) + " bytes)");
        return false;
    }
    // Close can be called any number of times. Because the destructor calls it, an early false
    // return from Next still releases the descriptor.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    const std::vector<CabFileSpec>& files_;
    std::size_t index_ = 0;
    std::uint64_t offset_ = 0; // bytes of files_[index_] already taken
    int fd_ = -1;
};

// Fail stores the reason and returns false, so callers can write `return Fail(...)`.
bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

std::uint64_t FolderSize(const CabFolderSpec& folder) {
    std::uint64_t total = 0;
    for (const CabFileSpec& f : folder.files)
        total += f.Size();
    return total;
}

class StreamWriter {
  public:
    // The reserve-sizes field is written whenever reserveFlag is set or any reserve size is
    // nonzero.
    StreamWriter(const CabWriterOptions& o, CabinetSink& sink, std::string& error, CabinetLayout* layout)
        : o_(o), sink_(sink), error_(error), layout_(layout),
          reserve_(o.reserveFlag || o.headerReserve || o.folderReserve || o.dataReserve) {}

    // Every check runs before sink_.Begin, so nothing reaches the sink on invalid input. headSize
    // must equal the size MakeHead later builds: the header, the optional reserve fields and
    // header reserve, each folder entry with its reserve, and each file entry with its name and
    // NUL.
    bool Run(const std::vector<CabFolderSpec>& folders) {
        if (o_.blockSize == 0 || o_.blockSize > CAB_MAX_BLOCK_SIZE)
            return Fail(error_, "block size must be 1 to 32768");
        if (o_.mszipLevel < 0 || o_.mszipLevel > 9) return Fail(error_, "MSZIP level must be 0 to 9");
        // The folder entry counts blocks in 16 bits and each block holds at most blockSize bytes.
        // With blockSize 32768 that limits a folder to 65535 × 32768 = 2147450880 bytes.
        const std::uint64_t maxFolder = std::uint64_t{0xFFFF} * o_.blockSize;
        std::size_t fileCount = 0;
        std::uint64_t headSize = CAB_HEADER_SIZE;
        if (reserve_) headSize += CAB_RESERVE_SIZES_SIZE + o_.headerReserve;
        headSize += folders.size() * (CAB_FOLDER_ENTRY_SIZE + o_.folderReserve);
        for (const CabFolderSpec& folder : folders) {
            for (const CabFileSpec& s : folder.files) {
                if (s.name.empty() || s.name.size() > CAB_MAX_NAME || s.name.find('\0') != std::string::npos)
                    return Fail(error_, "file name must be 1 to 255 bytes without NUL: " + s.name);
                // A file entry stores the file's size in 32 bits.
                if (s.Size() > 0xFFFFFFFFu) return Fail(error_, "file larger than 4 GiB: " + s.name);
                headSize += CAB_FILE_ENTRY_SIZE + s.name.size() + 1;
            }
            if (FolderSize(folder) > maxFolder) return Fail(error_, "folder of more than 65535 data blocks");
            fileCount += folder.files.size();
        }
        const std::string tooMany = EntryCountProblem(folders.size(), fileCount);
        if (!tooMany.empty()) return Fail(error_, tooMany);
        // The layout is reset so its vectors hold only this cabinet's offsets.
        if (layout_) *layout_ = {};
        // A failing sink has already told the user why, so error_ stays empty.
        if (!sink_.Begin(headSize)) return false;
        size_ = headSize;
        for (const CabFolderSpec& folder : folders) {
            // A folder's first block lies at the cabinet size so far. An empty folder keeps that
            // offset with a block count of 0.
            firstBlocks_.push_back(size_);
            blockCounts_.push_back(0);
            if (!StreamFolder(folder)) return false;
        }
        // The total is known only after streaming, and the header stores it in 32 bits, so this
        // check has to come last.
        if (size_ > 0xFFFFFFFFu) return Fail(error_, "cabinet larger than 4 GiB");
        return sink_.Head(MakeHead(folders));
    }

  private:
    // Each folder gets one encoder and is cut into blockSize pieces, and only the final piece is
    // flagged as last. For example, 70000 bytes with blockSize 32768 become blocks of 32768, 32768
    // and 4464 bytes.
    bool StreamFolder(const CabFolderSpec& folder) {
        const std::uint64_t total = FolderSize(folder);
        if (total == 0) return true;
        const CabMethod method{folder.compression, folder.windowBits, folder.level};
        const std::unique_ptr<FolderEncoder> encoder = MakeFolderEncoder(method, o_.mszipLevel);
        if (!encoder) return Fail(error_, "this compression method or window size cannot be written");
        FolderBytes input(folder.files);
        for (std::uint64_t pos = 0; pos < total;) {
            const std::uint64_t end = std::min<std::uint64_t>(pos + o_.blockSize, total);
            if (!input.Next(static_cast<std::size_t>(end - pos), data_)) return false;
            if (!encoder->EncodeBlock(data_.data(), data_.size(), end == total, payload_, error_))
                return false;
            // The cast is exact because a block never exceeds blockSize, which is at most 32768.
            if (!EmitBlock(static_cast<std::uint32_t>(end - pos))) return false;
            ++blockCounts_.back();
            encoded_ += end - pos;
            // onBlock receives the running total across all folders, not the count within this
            // folder.
            if (o_.onBlock) o_.onBlock(encoded_);
            pos = end;
        }
        return true;
    }

    // The header is built with a zero checksum and the reserve filled with reserveFill. The
    // checksum is computed only after the payload is appended, because it covers the payload and
    // the header fields that follow the checksum. With checksums off the field stays 0.
    bool EmitBlock(std::uint32_t uncompressed) {
        const std::size_t header = CAB_DATA_HEADER_SIZE + o_.dataReserve;
        block_.assign(header, o_.reserveFill);
        PutLe32(&block_[CAB_DATA_CHECKSUM], 0);
        PutLe16(&block_[CAB_DATA_PAYLOAD_SIZE], static_cast<std::uint32_t>(payload_.size()));
        PutLe16(&block_[CAB_DATA_UNCOMPRESSED_SIZE], uncompressed);
        block_.insert(block_.end(), payload_.begin(), payload_.end());
        if (o_.checksums)
            PutLe32(&block_[CAB_DATA_CHECKSUM],
                    DataBlockChecksum(block_.data(), block_.size(), 0, o_.dataReserve));
        // The block's offset is recorded before size_ grows past it.
        if (layout_) layout_->dataBlocks.push_back(static_cast<std::uint32_t>(size_));
        size_ += block_.size();
        return sink_.Data(block_.data(), block_.size());
    }

    // MakeHead lays out the same parts in the same order that Run counted, so the result fills
    // exactly the room kept by Begin. The `add` helper returns where the span it appended starts.
    std::vector<std::uint8_t> MakeHead(const std::vector<CabFolderSpec>& folders) {
        std::vector<std::uint8_t> b;
        auto add = [&b](std::size_t n, std::uint8_t fill = 0) {
            b.resize(b.size() + n, fill);
            return b.size() - n;
        };
        std::size_t fileCount = 0;
        for (const CabFolderSpec& folder : folders)
            fileCount += folder.files.size();
        add(CAB_HEADER_SIZE);
        // Only the four signature characters are copied, not the string's terminating NUL.
        std::copy_n("MSCF", 4, b.begin() + CAB_HEADER_SIGNATURE);
        PutLe32(&b[CAB_HEADER_TOTAL_SIZE], static_cast<std::uint32_t>(size_));
        PutLe16(&b[CAB_HEADER_VERSION], CAB_VERSION);
        PutLe16(&b[CAB_HEADER_FOLDERS], static_cast<std::uint32_t>(folders.size()));
        PutLe16(&b[CAB_HEADER_FILES], static_cast<std::uint32_t>(fileCount));
        PutLe16(&b[CAB_HEADER_FLAGS], reserve_ ? CAB_FLAG_RESERVE : 0);
        PutLe16(&b[CAB_HEADER_SET_ID], o_.setId);
        // A stand-alone cabinet never sets the previous or next flags, and firstIndex is used as
        // its index.
        PutLe16(&b[CAB_HEADER_INDEX], o_.firstIndex);
        if (reserve_) {
            const std::size_t at = add(CAB_RESERVE_SIZES_SIZE);
            PutLe16(&b[at + CAB_RESERVE_HEADER], o_.headerReserve);
            b[at + CAB_RESERVE_FOLDER] = o_.folderReserve;
            b[at + CAB_RESERVE_DATA] = o_.dataReserve;
            add(o_.headerReserve, o_.reserveFill);
        }
        if (layout_) layout_->firstFolderEntry = static_cast<std::uint32_t>(b.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const CabFolderSpec& folder = folders[i];
            const std::size_t at = add(CAB_FOLDER_ENTRY_SIZE);
            const CabMethod method{folder.compression, folder.windowBits, folder.level};
            PutLe32(&b[at + CAB_FOLDER_FIRST_BLOCK], static_cast<std::uint32_t>(firstBlocks_[i]));
            PutLe16(&b[at + CAB_FOLDER_BLOCKS], blockCounts_[i]);
            // An explicit typeWord in the folder spec takes precedence over the word derived from
            // the method.
            PutLe16(&b[at + CAB_FOLDER_TYPE], folder.typeWord ? *folder.typeWord : method.TypeWord());
            add(o_.folderReserve, o_.reserveFill);
        }
        // File entries start right after the last folder entry and its reserve.
        PutLe32(&b[CAB_HEADER_FIRST_FILE], static_cast<std::uint32_t>(b.size()));
        for (std::size_t i = 0; i < folders.size(); ++i) {
            // Offsets restart at each folder and count bytes within that folder's uncompressed
            // stream. For example, files of 10, 0 and 7 bytes get offsets 0, 10 and 10.
            std::uint64_t offset = 0;
            for (const CabFileSpec& f : folders[i].files) {
                const std::size_t at = add(CAB_FILE_ENTRY_SIZE);
                if (layout_) layout_->fileEntries.push_back(static_cast<std::uint32_t>(at));
                PutLe32(&b[at + CAB_FILE_SIZE], static_cast<std::uint32_t>(f.Size()));
                PutLe32(&b[at + CAB_FILE_OFFSET], static_cast<std::uint32_t>(offset));
                PutLe16(&b[at + CAB_FILE_FOLDER], static_cast<std::uint32_t>(i));
                PutLe16(&b[at + CAB_FILE_DATE], f.date);
                PutLe16(&b[at + CAB_FILE_TIME], f.time);
                PutLe16(&b[at + CAB_FILE_ATTRIBUTES], f.attributes);
                b.insert(b.end(), f.name.begin(), f.name.end());
                b.push_back(0);
                offset += f.Size();
            }
        }
        if (layout_) layout_->dataReserve = o_.dataReserve;
        return b;
    }

    const CabWriterOptions& o_;
    CabinetSink& sink_;
    std::string& error_;
    CabinetLayout* layout_;
    bool reserve_;
    std::uint64_t size_ = 0;    // cabinet bytes so far, the head's room included
    std::uint64_t encoded_ = 0; // uncompressed bytes encoded, for onBlock
    std::vector<std::uint64_t> firstBlocks_;
    std::vector<std::uint32_t> blockCounts_;
    // These buffers are reused for every block instead of being allocated anew each time.
    std::vector<std::uint8_t> data_, payload_, block_;
};

} // namespace

// error is cleared first, so a false return with an empty error means the fault was already
// reported.
bool WriteCabinetStream(const std::vector<CabFolderSpec>& folders, const CabWriterOptions& options,
                        CabinetSink& sink, std::string& error, CabinetLayout* layout) {
    error.clear();
    return StreamWriter(options, sink, error, layout).Run(folders);
}

} // namespace zvpack
