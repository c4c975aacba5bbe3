// Small pieces shared by the cabinet reader and its codecs: the memory callbacks and the reader's error
// codes. The cabinet's byte layout and its little-endian field access are in cabinet_layout.h.
//
// This code is compiled into the Win32 stub, which has no C runtime: nothing here may call a library
// function other than memcpy and memset (the stub provides those two). Fixed-size copies use
// __builtin_memcpy so that the compiler turns them into plain loads and stores even under -fno-builtin.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cabinet_layout.h"

// Memory comes only from the caller's callbacks (the program's heap routines, or a test's).
using CabinetAllocate = void* (*)(std::uint32_t size);
using CabinetRelease = void (*)(void* block);

// Reader error codes, kept in CabinetError::code. The program shows code N as message 300 + N.
enum CabinetErrorCode : std::int32_t {
    CAB_ERR_NONE = 0,            // never recorded
    CAB_ERR_NO_CABINET_FILE = 1, // opening a cabinet failed, or its path does not fit the path buffers
    CAB_ERR_NOT_A_CABINET = 2,   // short fixed header, wrong signature, short reserve sizes or area
    CAB_ERR_VERSION = 3,         // version word is not 0x0103; CabinetError::detail holds the word
    CAB_ERR_CORRUPT = 4,         // any other short read or failed seek, overlong name, oversized
                                 // payload, checksum mismatch, failed close when changing cabinets
    CAB_ERR_NO_MEMORY = 5,       // the allocate callback returned none
    CAB_ERR_METHOD = 6,          // compression method outside 0 to 3
    CAB_ERR_DECODE = 7,          // a codec failed, or a block decoded to another size than its field
    CAB_ERR_OUTPUT = 8,          // short write, or the close notification answered 0
    CAB_ERR_RESERVE = 9,         // folder or data reserve size differs from the first cabinet's
    CAB_ERR_WRONG_CABINET = 10,  // the next cabinet has another set id or index than expected
    CAB_ERR_ABORTED = 11,        // a notification answered -1, or its answer could not be applied
};
