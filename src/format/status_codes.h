// The status codes a run ends with, shared by the header parser, the stub and the tools that read
// packages. 0 is success; a positive status is also the number of the message shown for it (the
// string table of zvsfx.rc, or [Strings] of a language file); a negative status ends the run
// without a message. A silent run ends with its status as the exit code.
#pragma once
#include <cstdint>

namespace zv {

enum RunStatusCode : std::int32_t {
    RUN_OK = 0,
    RUN_EXTENSION_NOT_LOADED = 1, // "Zentrovar Error": record 14's library was not loaded
    RUN_PIECE_DAMAGED = 2,        // a staged piece failed its size or CRC-32 test
    RUN_CANNOT_OPEN_SELF = 3,     // the program's own file cannot be opened
    RUN_SOURCE_UNREADABLE = 5,    // "Unable to access the source file!": the executable, or no buffer
    RUN_CANNOT_STAGE = 6,         // "Unable to create the cabinet file!": no staging folder or piece file
    RUN_PATH_TOO_LONG = 7,        // "Unable to access the specified path.": an output path over 259
                                  // characters, or a staged piece's path too long for the reader
    RUN_NO_READER = 9,            // "Unable to start the decompression process!"
    RUN_CANNOT_WRITE_FILE = 11,   // "Unable to write a file in the destination folder.": the system
                                  // refused to create an extracted file, or a name flagged UTF-8 that
                                  // the ANSI code page cannot spell where the system has no Unicode
                                  // file functions (Windows 9x)
    RUN_NOT_A_CABINET = 10,       // "The EXE file has been corrupted.  Unable to continue."
    RUN_COMMAND_FAILED = 12,      // the command could not be started
    RUN_NO_PACKAGE = 13,          // nothing follows the executable image
    RUN_BAD_HEADER = 14,          // wrong signature, a damaged integrity record, a record past the
                                  // block, a destination too long
    RUN_NO_SPACE = 34,            // "Insufficient disk space to open the package!": one file's test
    RUN_WRONG_PASSWORD = 35,      // "Security error! Invalid password."
    RUN_NO_MEMORY = 38,           // "Memory allocation failure!"
    RUN_EXTENSION_INIT = 48,      // a requested entry point of the extension library cannot be resolved
    RUN_NO_SUCH_DRIVE = 52,       // "The specified drive does not exist": the target folder's drive or
                                  // share is not there (never a lack of space)
    RUN_READER_ERROR = 300,       // plus the cabinet reader's error code (1 to 11): the texts 301 to 311
    RUN_CORRUPT_CABINET = 304,    // "Corrupt cabinet file!": the reader's error 4, or a stored name
                                  // that would leave the target folder or cannot be written as it
                                  // stands (zv::JudgeStoredName), or one flagged UTF-8 that is not
    RUN_CRC_FAILURE = 307,        // "CRC failure.": the reader's error 7, or a file that began in an
                                  // earlier piece
    RUN_QUIET_FAILURE = -1,       // the extension refused to start, or the welcome text failed
    RUN_GAVE_UP = -10,            // the user chose Cancel at a free-space message, or a piece's sizes
                                  // could not be read (after their message); nothing more is shown
};

} // namespace zv
