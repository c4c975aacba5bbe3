// In-memory files and a recording notification receiver for driving the cabinet reader from tests and
// fuzzers. The reader's callbacks carry no context pointer, so the harness is one process-wide object;
// Reset() before each use.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cabinet_reader.h"

namespace cabtest {

struct NoteRecord {
    std::int32_t kind;
    std::int32_t size;
    std::string text1, text2, text3;
    std::int32_t fileHandle;
    std::uint16_t date, time, attributes, setId, cabinetIndex, folderIndex;
    std::int32_t errorCode;
};

struct ReadRecord {
    std::string path;
    std::uint32_t position;
    std::uint32_t count;
};

class Harness {
  public:
    static Harness& Get() {
        static Harness h;
        return h;
    }

    void Reset() {
        files.clear();
        open_.clear();
        outputNames_.clear();
        extracted.clear();
        extractOrder.clear();
        notes.clear();
        reads.clear();
        opened.clear();
        answer = nullptr;
        failAllocation = -1;
        allocations = 0;
        liveAllocations = 0;
        writeLimit = SIZE_MAX;
        record = true;
        nextHandle_ = 3;
    }

    // Cabinets (and anything else the reader may open), by full path.
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Extracted files by stored name, and the order their close notifications came in.
    std::map<std::string, std::vector<std::uint8_t>> extracted;
    std::vector<std::string> extractOrder;
    std::vector<NoteRecord> notes;
    std::vector<ReadRecord> reads; // reads of cabinet files
    std::vector<std::string> opened;

    // Overrides the default answer when set and not returning kDefault.
    static constexpr std::int32_t kDefault = INT32_MIN;
    std::function<std::int32_t(std::int32_t kind, CabinetNotification* note)> answer;
    long failAllocation = -1; // the allocation with this number (0-based) fails
    long allocations = 0;
    long liveAllocations = 0;
    std::size_t writeLimit = SIZE_MAX; // output files stop growing at this size (a full disk)
    bool record = true;                // keep NoteRecords and ReadRecords

    std::size_t OpenHandles() const { return open_.size(); }
    // Opens a file the way the reader does, for calls that take a handle.
    std::int32_t OpenFile(std::string path) {
        return Open(path.data(), CABINET_OPEN_FLAGS, CABINET_OPEN_PERMISSION);
    }
    void CloseFile(std::int32_t handle) { Close(handle); }

    CabinetReader* Create(CabinetError* error) {
        return CabinetCreate(Allocate, Release, Open, Read, Write, Close, Seek, 1, error);
    }

    // The default receiver: extracts every file into `extracted`, goes on after the other notes, and
    // stops a next-cabinet request that follows a failed attempt (a missing cabinet would otherwise be
    // asked for forever).
    std::int32_t DefaultAnswer(std::int32_t kind, CabinetNotification* n) {
        switch (kind) {
        case CAB_NOTE_COPY_FILE: {
            const std::int32_t h = nextHandle_++;
            open_[h] = {std::string(n->text1), 0, true};
            outputNames_[h] = n->text1;
            outputs_[h].clear();
            return h;
        }
        case CAB_NOTE_CLOSE_FILE: {
            const std::string name = outputNames_[n->fileHandle];
            extracted[name] = outputs_[n->fileHandle];
            extractOrder.push_back(name);
            Close(n->fileHandle);
            return 1;
        }
        case CAB_NOTE_NEXT_CABINET:
            return n->errorCode == 0 ? 0 : -1;
        default:
            return 0;
        }
    }

    static std::int32_t Notify(std::int32_t kind, CabinetNotification* n) {
        Harness& h = Get();
        if (h.record) {
            h.notes.push_back({kind, n->size, n->text1 ? n->text1 : "", n->text2 ? n->text2 : "",
                               n->text3 ? n->text3 : "", n->fileHandle, n->date, n->time, n->attributes,
                               n->setId, n->cabinetIndex, n->folderIndex, n->errorCode});
            // Fields a kind does not fill are left as they were; keep the record to what it fills.
            NoteRecord& r = h.notes.back();
            if (kind != CAB_NOTE_CLOSE_FILE) r.fileHandle = 0;
            if (kind != CAB_NOTE_NEXT_CABINET) r.errorCode = 0;
        }
        if (h.answer) {
            const std::int32_t a = h.answer(kind, n);
            if (a != kDefault) return a;
        }
        return h.DefaultAnswer(kind, n);
    }

    std::vector<std::int32_t> Kinds() const {
        std::vector<std::int32_t> k;
        for (const auto& n : notes)
            k.push_back(n.kind);
        return k;
    }
    std::vector<NoteRecord> NotesOf(std::int32_t kind) const {
        std::vector<NoteRecord> r;
        for (const auto& n : notes)
            if (n.kind == kind) r.push_back(n);
        return r;
    }

  private:
    struct OpenEntry {
        std::string path;
        std::uint32_t position;
        bool output;
    };
    std::map<std::int32_t, OpenEntry> open_;
    std::map<std::int32_t, std::string> outputNames_;
    std::map<std::int32_t, std::vector<std::uint8_t>> outputs_;
    std::int32_t nextHandle_ = 3;

    static void* Allocate(std::uint32_t size) {
        Harness& h = Get();
        if (h.allocations++ == h.failAllocation) return nullptr;
        ++h.liveAllocations;
        // Fill with garbage: the reader must not rely on fresh memory being zero.
        void* p = std::malloc(size ? size : 1);
        std::memset(p, 0xA5, size);
        return p;
    }
    static void Release(void* p) {
        if (!p) return;
        --Get().liveAllocations;
        std::free(p);
    }
    static std::int32_t Open(char* path, std::int32_t, std::int32_t) {
        Harness& h = Get();
        h.opened.push_back(path);
        if (!h.files.count(path)) return -1;
        const std::int32_t handle = h.nextHandle_++;
        h.open_[handle] = {path, 0, false};
        return handle;
    }
    static std::uint32_t Read(std::int32_t handle, void* buffer, std::uint32_t count) {
        Harness& h = Get();
        auto it = h.open_.find(handle);
        if (it == h.open_.end() || it->second.output) return 0;
        const auto& bytes = h.files[it->second.path];
        const std::uint32_t pos = it->second.position;
        const std::uint32_t n = pos >= bytes.size() ? 0 : std::min<std::uint32_t>(count, bytes.size() - pos);
        if (n) std::memcpy(buffer, bytes.data() + pos, n);
        it->second.position += n;
        if (h.record) h.reads.push_back({it->second.path, pos, count});
        return n;
    }
    static std::uint32_t Write(std::int32_t handle, const void* buffer, std::uint32_t count) {
        Harness& h = Get();
        auto it = h.open_.find(handle);
        if (it == h.open_.end() || !it->second.output) return 0;
        auto& out = h.outputs_[handle];
        const std::size_t room = out.size() >= h.writeLimit ? 0 : h.writeLimit - out.size();
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(count, room));
        out.insert(out.end(), static_cast<const std::uint8_t*>(buffer),
                   static_cast<const std::uint8_t*>(buffer) + n);
        return n;
    }
    static std::int32_t Close(std::int32_t handle) { return Get().open_.erase(handle) ? 0 : -1; }
    static std::int32_t Seek(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
        Harness& h = Get();
        auto it = h.open_.find(handle);
        if (it == h.open_.end() || it->second.output) return -1;
        const std::int64_t size = static_cast<std::int64_t>(h.files[it->second.path].size());
        std::int64_t base = origin == CABINET_SEEK_SET   ? 0
                            : origin == CABINET_SEEK_CUR ? it->second.position
                                                         : size;
        const std::int64_t to = base + offset;
        if (to < 0 || to > INT32_MAX) return -1;
        it->second.position = static_cast<std::uint32_t>(to);
        return static_cast<std::int32_t>(to);
    }
};

// Runs one CabinetCopy of `path` + `name` on a fresh reader and destroys it.
struct CopyResult {
    bool ok;
    CabinetError error;
};
inline CopyResult CopyOnce(const char* name, const char* path = "cab\\") {
    CabinetError error = {};
    CabinetReader* r = Harness::Get().Create(&error);
    if (!r) return {false, error};
    const bool ok = CabinetCopy(r, name, path, 0, Harness::Notify, nullptr, nullptr);
    CabinetDestroy(r);
    return {ok, error};
}

} // namespace cabtest
