// The Microsoft Cabinet reader (format version 1.3).
//
// It checks a cabinet's header, walks its file list, decodes the folders' data blocks through the
// decompressors and writes each file's bytes to a handle its caller supplies. It touches neither the
// file system nor the heap itself: memory and files go through the callbacks given to CabinetCreate,
// and every decision about a file (extract it and where, pass it over, which cabinet comes next) is the
// caller's, answered through the notification callback.
#pragma once
#include <cstdint>

#include "cabinet_common.h"

// File callbacks. Handles are signed 32-bit values, -1 for failure. The reader opens cabinets with
// CABINET_OPEN_FLAGS and CABINET_OPEN_PERMISSION; the open callback may rewrite the path in place.
using CabinetOpen = std::int32_t (*)(char* path, std::int32_t flags, std::int32_t permission);
using CabinetRead = std::uint32_t (*)(std::int32_t handle, void* buffer, std::uint32_t count);
using CabinetWrite = std::uint32_t (*)(std::int32_t handle, const void* buffer, std::uint32_t count);
using CabinetClose = std::int32_t (*)(std::int32_t handle); // 0: success
using CabinetSeek = std::int32_t (*)(std::int32_t handle, std::int32_t offset,
                                     std::int32_t origin); // new position
constexpr std::int32_t CABINET_OPEN_FLAGS = 0x8000;        // untranslated, read only
constexpr std::int32_t CABINET_OPEN_PERMISSION = 0x180;    // read and write permission bits
constexpr std::int32_t CABINET_SEEK_SET = 0;
constexpr std::int32_t CABINET_SEEK_CUR = 1;
constexpr std::int32_t CABINET_SEEK_END = 2;

struct CabinetCallbacks {
    CabinetAllocate allocate;
    CabinetRelease release;
    CabinetOpen open;
    CabinetRead read;
    CabinetWrite write; // used only on handles the CAB_NOTE_COPY_FILE answer gave
    CabinetClose close;
    CabinetSeek seek;
};

// Owned by the caller, filled by the reader: every recorded error overwrites the previous one and sets
// `seen`; the reader never clears the record.
struct CabinetError {
    std::int32_t code;   // CabinetErrorCode
    std::int32_t detail; // the version word found, for CAB_ERR_VERSION; otherwise 0
    std::int32_t seen;   // 1 once any error was recorded
};

// What CabinetIsCabinet reports of a fixed header.
struct CabinetSummary {
    std::uint32_t totalSize;
    std::uint16_t folders;
    std::uint16_t files;
    std::uint16_t setId;
    std::uint16_t index;
    std::int32_t hasReserve;  // 1 or 0
    std::int32_t hasPrevious; // 1 or 0
    std::int32_t hasNext;     // the flag bit itself: 2 or 0
};

// Notification kinds, with the fields each one fills (fields a kind does not name keep older values).
enum CabinetNotificationKind : std::int32_t {
    // A cabinet was opened. text1/text2: next cabinet and disk names, text3: the cabinet path (writable),
    // setId, cabinetIndex. Answer -1 to stop (error 11).
    CAB_NOTE_CABINET_INFO = 0,
    // A file that began in an earlier cabinet, met outside a continuation. Fields as for COPY_FILE.
    // Answer -1 to stop; anything else passes the file over.
    CAB_NOTE_PARTIAL_FILE = 1,
    // A file to extract. size, text1 name, text2/text3 previous cabinet and disk names, date, time,
    // attributes, folderIndex. Answer -1 to stop, 0 to pass it over, or the output handle.
    CAB_NOTE_COPY_FILE = 2,
    // All bytes of a file were written. size 1 when the file is to run after extraction (CAB_ATTRIBUTE_RUN,
    // then cleared from `attributes`), else 0; text1 name; fileHandle; date, time, attributes,
    // folderIndex. The receiver closes the handle. Answer -1 to stop (11), 0 for failure (8).
    CAB_NOTE_CLOSE_FILE = 3,
    // The current folder continues in the next cabinet. text1/text2 next cabinet and disk names, text3 the
    // cabinet path (writable, at most 256 characters), setId, cabinetIndex = current index + 1,
    // errorCode = 0 at first, then the error of the failed attempt. Answer -1 to stop, anything else to
    // have the reader open text3 followed by the next cabinet's name.
    CAB_NOTE_NEXT_CABINET = 4,
    // Before the first file entry, and whenever the unread entries run out. size = list position,
    // setId, folderIndex = entries left unread. The receiver may change both: the count becomes the
    // new number of unread entries, and a changed position (with a count above 0) moves the list.
    CAB_NOTE_ENUMERATE = 5,
};

struct CabinetNotification {
    std::int32_t size;
    char* text1;
    char* text2;
    char* text3;
    void* user;
    std::int32_t fileHandle;
    std::uint16_t date;
    std::uint16_t time;
    std::uint16_t attributes;
    std::uint16_t setId;
    std::uint16_t cabinetIndex;
    std::uint16_t folderIndex;
    std::int32_t errorCode;
};

using CabinetNotify = std::int32_t (*)(std::int32_t kind, CabinetNotification* note);

// The cabinet path's limit in the reader's text buffers (names have CAB_MAX_NAME, in cabinet_layout.h).
constexpr unsigned CAB_MAX_PATH = 256;

struct CabinetReader;

// Returns a new context, or null (error 5 recorded) when it cannot be allocated. `processorKind` is
// passed on to the Quantum codec.
CabinetReader* CabinetCreate(CabinetAllocate allocate, CabinetRelease release, CabinetOpen open,
                             CabinetRead read, CabinetWrite write, CabinetClose close, CabinetSeek seek,
                             std::int32_t processorKind, CabinetError* error);

// True, with `summary` filled, when the 36 bytes at the handle's position are a version 1.3 fixed
// header. A short read or wrong signature is false with no error; a wrong version records error 3
// (detail: the version word). The handle is left after the 36 bytes.
bool CabinetIsCabinet(CabinetReader* reader, std::int32_t handle, CabinetSummary* summary);

// Processes the file list of cabinet `path` + `name` (the path ends with a separator), and of the
// following cabinets for files that continue there. True when the whole list was processed; false
// after recording an error. `flags` is unused (pass 0); `hook` is not offered (pass null).
bool CabinetCopy(CabinetReader* reader, const char* name, const char* path, std::int32_t flags,
                 CabinetNotify notify, void* hook, void* user);

// Destroys any codec, releases every buffer, closes open cabinet handles and frees the context.
bool CabinetDestroy(CabinetReader* reader);
