// The bytes of a Microsoft Cabinet (format version 1.3), described once: the fixed header and what may
// follow it, folder entries, file entries and data block headers, with their flags, special values and
// limits, and the little-endian field access every user of the layout shares. The reader, the stub's
// size check, zvpack's writer and cabinet search, the tests' parser and the benchmarks read the format
// through these names.
//
//   fixed header          36 bytes, CAB_HEADER_*
//   reserve sizes         4 bytes, CAB_RESERVE_*; only with CAB_FLAG_RESERVE
//   header reserve        as many bytes as the reserve sizes say
//   previous cabinet      name and disk, zero-terminated texts; only with CAB_FLAG_PREVIOUS
//   next cabinet          name and disk, zero-terminated texts; only with CAB_FLAG_NEXT
//   folder entries        CAB_FOLDER_ENTRY_SIZE + folder reserve bytes each, CAB_FOLDER_*
//   file entries          from CAB_HEADER_FIRST_FILE: CAB_FILE_ENTRY_SIZE bytes, then the name
//                         (zero-terminated), CAB_FILE_*
//   data blocks           from each folder's CAB_FOLDER_FIRST_BLOCK: CAB_DATA_HEADER_SIZE + data
//                         reserve bytes of header, then the payload, CAB_DATA_*
//
// Offsets are from the start of the cabinet, fields are little-endian. This header is compiled into the
// Win32 stub, which has no C runtime: it holds constants and inline field access only.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// Fixed header: field offsets and sizes.

constexpr std::uint32_t CAB_HEADER_SIZE = 36;
constexpr std::uint32_t CAB_HEADER_SIGNATURE = 0;   // "MSCF"
constexpr std::uint32_t CAB_HEADER_TOTAL_SIZE = 8;  // u32: the cabinet's size in bytes
constexpr std::uint32_t CAB_HEADER_FIRST_FILE = 16; // u32: offset of the first file entry
constexpr std::uint32_t CAB_HEADER_VERSION = 24;    // u16: CAB_VERSION (minor byte first)
constexpr std::uint32_t CAB_HEADER_FOLDERS = 26;    // u16: folder entries
constexpr std::uint32_t CAB_HEADER_FILES = 28;      // u16: file entries
constexpr std::uint32_t CAB_HEADER_FLAGS = 30;      // u16: CAB_FLAG_*
constexpr std::uint32_t CAB_HEADER_SET_ID = 32;     // u16: the same in every cabinet of a set
constexpr std::uint32_t CAB_HEADER_INDEX = 34;      // u16: the cabinet's place in its set, from 0
constexpr std::uint16_t CAB_VERSION = 0x0103;

constexpr std::uint16_t CAB_FLAG_PREVIOUS = 1; // the previous cabinet's name and disk follow
constexpr std::uint16_t CAB_FLAG_NEXT = 2;     // the next cabinet's name and disk follow
constexpr std::uint16_t CAB_FLAG_RESERVE = 4;  // the reserve sizes follow the fixed header
constexpr std::uint16_t CAB_KNOWN_FLAGS = CAB_FLAG_PREVIOUS | CAB_FLAG_NEXT | CAB_FLAG_RESERVE;

// The reserve sizes, right after the fixed header when CAB_FLAG_RESERVE is set.
constexpr std::uint32_t CAB_RESERVE_SIZES_SIZE = 4;
constexpr std::uint32_t CAB_RESERVE_HEADER = 0; // u16: bytes of the header reserve area that follows
constexpr std::uint32_t CAB_RESERVE_FOLDER = 2; // u8: bytes behind every folder entry
constexpr std::uint32_t CAB_RESERVE_DATA = 3;   // u8: bytes behind every data block header

// ---------------------------------------------------------------------------------------------------
// Folder entry (the folder reserve follows each one).

constexpr std::uint32_t CAB_FOLDER_ENTRY_SIZE = 8;
constexpr std::uint32_t CAB_FOLDER_FIRST_BLOCK = 0; // u32: offset of the folder's first data block
constexpr std::uint32_t CAB_FOLDER_BLOCKS = 4;      // u16: data blocks of the folder in this cabinet
constexpr std::uint32_t CAB_FOLDER_TYPE = 6;        // u16: the compression type word, below

// The compression type word:
//   bits 0-3   method: 0 stored, 1 MSZIP, 2 Quantum, 3 LZX; 4-14 refused; 15 is the reader's "no codec"
//   bits 4-7   Quantum level (no decoder reads it)
//   bits 8-12  window bits for Quantum and LZX
//   bits 13-15 unused
enum CompressionMethod : std::uint16_t {
    CODEC_METHOD_STORED = 0,
    CODEC_METHOD_MSZIP = 1,
    CODEC_METHOD_QUANTUM = 2,
    CODEC_METHOD_LZX = 3,
    CODEC_METHOD_NONE = 15,
};
constexpr std::uint16_t CompressionMethodOf(std::uint16_t type) {
    return type & 0x000F;
}
constexpr std::uint16_t CompressionWindowBits(std::uint16_t type) {
    return (type >> 8) & 0x1F;
}
constexpr std::uint16_t CompressionTypeWord(std::uint16_t method, unsigned windowBits) {
    return static_cast<std::uint16_t>(method | windowBits << 8);
}

// ---------------------------------------------------------------------------------------------------
// File entry (the zero-terminated name follows each one).

constexpr std::uint32_t CAB_FILE_ENTRY_SIZE = 16;
constexpr std::uint32_t CAB_FILE_SIZE = 0;        // u32: uncompressed size
constexpr std::uint32_t CAB_FILE_OFFSET = 4;      // u32: offset of its first byte in its folder's data
constexpr std::uint32_t CAB_FILE_FOLDER = 8;      // u16: folder index, or CAB_FOLDER_CONTINUED_*
constexpr std::uint32_t CAB_FILE_DATE = 10;       // u16: MS-DOS date
constexpr std::uint32_t CAB_FILE_TIME = 12;       // u16: MS-DOS time
constexpr std::uint32_t CAB_FILE_ATTRIBUTES = 14; // u16: CAB_ATTRIBUTE_*
constexpr unsigned CAB_MAX_NAME = 255;            // file and cabinet names, in bytes without the zero

// Folder indexes from CAB_FIRST_SPECIAL_FOLDER up are no folder numbers. The three highest mark a file
// whose data continues across cabinets: from the previous one (its folder is this cabinet's first), into
// the next one (its folder is this cabinet's last), or both (the cabinet's only folder).
constexpr std::uint16_t CAB_FIRST_SPECIAL_FOLDER = 0xFFFC;
constexpr std::uint16_t CAB_FOLDER_CONTINUED_FROM_PREVIOUS = 0xFFFD;
constexpr std::uint16_t CAB_FOLDER_CONTINUED_TO_NEXT = 0xFFFE;
constexpr std::uint16_t CAB_FOLDER_CONTINUED_BOTH = 0xFFFF;

constexpr std::uint16_t CAB_ATTRIBUTE_READ_ONLY = 0x01;
constexpr std::uint16_t CAB_ATTRIBUTE_HIDDEN = 0x02;
constexpr std::uint16_t CAB_ATTRIBUTE_SYSTEM = 0x04;
constexpr std::uint16_t CAB_ATTRIBUTE_ARCHIVE = 0x20;
constexpr std::uint16_t CAB_ATTRIBUTE_RUN = 0x40;       // run after extraction
constexpr std::uint16_t CAB_ATTRIBUTE_UTF8_NAME = 0x80; // the name is UTF-8, not the ANSI code page

// ---------------------------------------------------------------------------------------------------
// Data block header (the data reserve, then the payload, follow each one). The checksum covers the
// payload first, then the header from CAB_DATA_PAYLOAD_SIZE through the data reserve; 0 means none.

constexpr std::uint32_t CAB_DATA_HEADER_SIZE = 8;
constexpr std::uint32_t CAB_DATA_CHECKSUM = 0;          // u32
constexpr std::uint32_t CAB_DATA_PAYLOAD_SIZE = 4;      // u16: payload bytes
constexpr std::uint32_t CAB_DATA_UNCOMPRESSED_SIZE = 6; // u16: 0 for the first part of a split block
constexpr std::uint32_t CAB_MAX_BLOCK_SIZE = 32768;     // uncompressed bytes of one data block

// ---------------------------------------------------------------------------------------------------
// Field access. Fixed-size copies use __builtin_memcpy, which the compiler turns into plain loads and
// stores even under -fno-builtin. ZV_ALWAYS_INLINE keeps these (and the codecs' fast-loop helpers) inline
// in the size-optimised stub, which would otherwise call one shared copy of a routine used in two places.

#define ZV_ALWAYS_INLINE inline __attribute__((always_inline))

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the cabinet code reads little-endian words directly");

namespace cabinet_detail {

ZV_ALWAYS_INLINE std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
ZV_ALWAYS_INLINE std::uint32_t Le32(const std::uint8_t* p) {
    std::uint32_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
ZV_ALWAYS_INLINE void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
ZV_ALWAYS_INLINE void PutLe32(std::uint8_t* p, std::uint32_t v) {
    __builtin_memcpy(p, &v, sizeof v);
}
ZV_ALWAYS_INLINE bool HasCabinetSignature(const std::uint8_t* header) {
    return header[0] == 'M' && header[1] == 'S' && header[2] == 'C' && header[3] == 'F';
}

} // namespace cabinet_detail
