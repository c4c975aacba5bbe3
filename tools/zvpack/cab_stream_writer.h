// Writing one stand-alone cabinet as a stream: the files' bytes are read a data block at a time (from
// memory, or from the file each one names), encoded, and handed on block by block, so that memory stays
// a few encoder windows and buffers whatever the size of the input.
//
// A cabinet's head (header, folder entries, file entries) comes before its data blocks but holds what is
// known only after them (the cabinet's size, where each folder's blocks begin). Its size is known from
// the start, though: the writer tells the sink how much room to keep in front, streams the data blocks
// behind that room, and hands over the head last.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cab_writer.h"
#include "host_files.h"

namespace zvpack {

// Where a streamed cabinet goes: Begin, then Data for each data block in order, then Head once. A sink
// that fails tells the user why itself and returns false; the writer then stops.
class CabinetSink {
  public:
    virtual ~CabinetSink() = default;
    // The head will take `headSize` bytes in front of the data blocks.
    virtual bool Begin(std::size_t headSize) = 0;
    // The next data block, whole: its header, its reserve and its payload.
    virtual bool Data(const std::uint8_t* bytes, std::size_t size) = 0;
    // The head, `headSize` bytes, now complete.
    virtual bool Head(const std::vector<std::uint8_t>& head) = 0;
};

// A sink that keeps the cabinet in memory.
class MemoryCabinetSink final : public CabinetSink {
  public:
    bool Begin(std::size_t headSize) override;
    bool Data(const std::uint8_t* bytes, std::size_t size) override;
    bool Head(const std::vector<std::uint8_t>& head) override;
    std::vector<std::uint8_t> bytes;
};

// A sink that writes the cabinet at the end of an output file.
class OutputCabinetSink final : public CabinetSink {
  public:
    explicit OutputCabinetSink(SafeOutput& out) : out_(out) {}
    bool Begin(std::size_t headSize) override;
    bool Data(const std::uint8_t* bytes, std::size_t size) override;
    bool Head(const std::vector<std::uint8_t>& head) override;

  private:
    SafeOutput& out_;
    std::uint64_t start_ = 0;
};

// Writes the folders as one cabinet into `sink`: no spanning (the options' set fields other than setId
// and firstIndex are not used). A file with a `source` is read from that path as it is packed and must
// still have its `sourceSize`. Returns false with a one-line reason in `error`, or with `error` empty when
// the fault (an input that cannot be read or has changed, the sink) was already reported. `layout`, when
// given, receives where the parts of the cabinet lie.
bool WriteCabinetStream(const std::vector<CabFolderSpec>& folders, const CabWriterOptions& options,
                        CabinetSink& sink, std::string& error, CabinetLayout* layout = nullptr);

} // namespace zvpack
