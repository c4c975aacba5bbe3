// The package appended behind the stub's executable image, and the layout of its header block.
//
//   ImageEnd + 0      L, the length of the header block (u32, little-endian)
//   ImageEnd + 4      the header block, L bytes, scrambled by HeaderScrambler
//   ImageEnd + 4 + L  the pieces (complete cabinet files) back to back: PiecesOffset
//
// Decoded header block:
//   "SCG"  N (u8)  N x piece size (u32)  marker (u8)  [N x piece CRC-32 (u32) when marker == 18]  records...
// A record is a tag byte; tags with the high bit set carry one value byte, the others a u16 length
// (low byte first) and that many payload bytes. Unknown tags are passed over by the same rule.
//
// The builder ends the records with an integrity record (TAG_HEADER_CRC): the CRC-32 of every decoded
// byte in front of it. Readers that do not know the tag pass over it; the stub and zvpack check it
// before any record is used. A block without it (an older package) is read as before.
// In front of it the builder writes TAG_IMAGE_CRC: the CRC-32 of the stub's executable image as written
// into the package (ImageCrc, pe_image.h), which the stub checks before it uses any record.
#pragma once
#include <cstdint>

namespace zv {

inline constexpr std::uint8_t kHeaderSignature[3] = {'S', 'C', 'G'};
inline constexpr std::uint8_t kCrcTableMarker = 18;
// Paths live in 260-byte buffers: at most 259 characters and the terminating zero.
inline constexpr std::uint32_t kPathBufferSize = 260;

// Record tags of the header block.
enum HeaderTag : std::uint8_t {
    TAG_PROMPT_TEXT = 1,       // text: Yes/No question asked first
    TAG_LICENCE_TEXT = 2,      // text: adds the licence page
    TAG_WELCOME_TRIGGER_3 = 3, // text: its presence adds the welcome page
    TAG_TITLE = 4,             // text: caption of messages, wizard caption, %s of page texts
    TAG_WELCOME_TRIGGER_5 = 5,
    TAG_WELCOME_TRIGGER_6 = 6,
    TAG_COMMAND = 7,           // text: program or document run after extraction
    TAG_COMMAND_ARGUMENTS = 8, // text
    TAG_DESTINATION = 9,       // text: default destination, folder variables %1%..%6% expanded
    TAG_WELCOME_TRIGGER_10 = 10,
    TAG_WELCOME_TRIGGER_11 = 11,
    TAG_PASSWORD_DIGEST = 12,   // text: hexadecimal digest of the package password
    TAG_KEEP_FOLDERS = 13,      // text: with option bit 0, files keep their stored folders
    TAG_EXTENSION_LIBRARY = 14, // compressed blob: the extension library
    TAG_LANGUAGE_FILE = 15,     // compressed blob: the language file
    TAG_WELCOME_TEXT = 16,      // compressed blob: the welcome text
    TAG_WELCOME_TRIGGER_17 = 17,
    TAG_PASSED_OVER = 18,   // any payload, ignored
    TAG_UNUSED_TEXT = 19,   // text nothing reads
    TAG_SHOW_CODE = 148,    // byte: window state of the started command
    TAG_OPTION_FLAGS = 149, // byte: bit 0 keep folders, bit 1 never show the welcome page
    TAG_UNUSED_BYTE_150 = 150,
    TAG_UNUSED_BYTE_151 = 151,
    TAG_ENTRY_POINT_MASK = 152, // byte: extension entry points to resolve
    TAG_ASK_DESTINATION = 153,  // byte: show the destination page (only after a destination)
    TAG_USE_TEMP_FOLDER = 154,  // byte: extract into the staging folder (only after a destination)
    // payload: u32 CRC-32 of the decoded block in front of this record; always the last record. No
    // single-bit change turns 127 into another tag in use, nor another tag in use into 127.
    TAG_HEADER_CRC = 127,
    // payload: u32 CRC-32 of the executable image in front of the length word (ImageCrc). Not one bit
    // away from 127 nor from a tag in use.
    TAG_IMAGE_CRC = 96,
};

// The integrity record: tag, u16 length 4, u32 CRC-32.
inline constexpr std::uint32_t kHeaderCrcPayloadSize = 4;
inline constexpr std::uint32_t kHeaderCrcRecordSize = 3 + kHeaderCrcPayloadSize;
// The image's record has the same form: tag, u16 length 4, u32 CRC-32.

inline constexpr bool TagHasValueByte(std::uint8_t tag) {
    return (tag & 0x80) != 0;
}

// OptionFlags bits.
inline constexpr std::uint8_t OPTION_KEEP_FOLDERS = 0x01;
inline constexpr std::uint8_t OPTION_NO_WELCOME_PAGE = 0x02;

// ShowCode values (record 148): the window state the command is started in. Any other value keeps the
// show value the program itself received but makes the command use it.
inline constexpr std::uint32_t SHOW_CODE_NORMAL = 0;
inline constexpr std::uint32_t SHOW_CODE_MINIMISED = 1;
inline constexpr std::uint32_t SHOW_CODE_MAXIMISED = 2;
inline constexpr std::uint32_t SHOW_CODE_AS_RECEIVED = 3; // the start-up information passed on unchanged

// EntryPointMask bits.
inline constexpr std::uint8_t ENTRY_PACKAGE_STARTUP = 0x01;
inline constexpr std::uint8_t ENTRY_UNPACK_FILE = 0x02;
inline constexpr std::uint8_t ENTRY_PACKAGE_SHUTDOWN = 0x04;

} // namespace zv
