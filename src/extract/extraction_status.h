// The statuses extraction ends with. Each is also the number of the message shown for it (a negative
// one is never shown); a silent run ends with it as its exit code.
#pragma once
#include <cstdint>

enum ExtractionStatus : std::int32_t {
    // A staged piece failed its size or CRC-32 test: RUN_PIECE_DAMAGED (2) of the run state.
    EXTRACT_SOURCE_UNREADABLE = 5, // "Unable to access the source file!": the executable, or no buffer
    EXTRACT_CANNOT_STAGE = 6,      // "Unable to create the cabinet file!": no staging folder or piece file
    EXTRACT_PATH_TOO_LONG = 7,     // "Unable to access the specified path.": an output path over 259
                                   // characters, or a staged piece's path too long for the reader
    EXTRACT_NO_READER = 9,         // "Unable to start the decompression process!"
    EXTRACT_NOT_A_CABINET = 10,    // "The EXE file has been corrupted.  Unable to continue."
    EXTRACT_NO_SPACE = 34,         // "Insufficient disk space to open the package!": one file's test
    EXTRACT_WRONG_PASSWORD = 35,   // "Security error! Invalid password."
    EXTRACT_READER_ERROR = 300,    // plus the reader's error code (1 to 11): the texts 301 to 311
    EXTRACT_UNSAFE_NAME = 304,     // "Corrupt cabinet file!": a stored name that leaves the target folder
    EXTRACT_SPLIT_FILE = 307,      // "CRC failure.": a file that began in an earlier piece
    EXTRACT_GAVE_UP = -10,         // the user chose Cancel at a free-space message; no further message
};
