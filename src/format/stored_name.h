// The names a cabinet stores its files under, as they will be written below a target folder on
// Windows: a name is safe when it stays inside that folder and every part of it can be created as it
// stands. Shared by the stub and zvpack (extract refuses such names, build and cab refuse to store them).
#pragma once

namespace zv {

enum StoredNameVerdict {
    STORED_NAME_SAFE,
    STORED_NAME_LEAVES_FOLDER,         // a leading separator, a drive or stream colon, or a ".." part
    STORED_NAME_BAD_CHARACTER,         // a control character or one of < > " | ? *
    STORED_NAME_DEVICE,                // a part named CON, NUL, AUX, PRN, COM1-COM9 or LPT1-LPT9, with or
                                       // without an extension
    STORED_NAME_TRAILING_DOT_OR_BLANK, // a part that ends in a dot or a blank (also "." itself)
};

// Steps to the next character of a text: one byte, or the system's step over a double-byte character
// (so that a trail byte is never taken for a separator or a reserved character).
using NextCharacter = const char* (*)(const char* p);

// One byte a character: the step for names judged away from the system's code page (zvpack).
inline const char* NextByte(const char* p) {
    return p + 1;
}

// Judges `name` part by part; both separators count, as they do for the system. An empty part (two
// separators in a row) is passed over.
StoredNameVerdict JudgeStoredName(const char* name, NextCharacter next);

// The verdict in words for messages, e.g. "it names a device".
const char* StoredNameVerdictText(StoredNameVerdict verdict);

} // namespace zv
