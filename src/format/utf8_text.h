// UTF-8 text turned into the UTF-16 units of the system's Unicode functions, strictly: a name flagged
// UTF-8 in a cabinet is either decoded exactly or refused, never written garbled. Shared by the stub
// (files whose names carry the cabinet's UTF-8 attribute) and zvpack.
#pragma once

namespace zv {

enum Utf8DecodeFailure : int {
    UTF8_INVALID = -1, // a byte that starts no character, a missing or stray continuation byte, an
                       // overlong form, a surrogate (U+D800-U+DFFF) or a value past U+10FFFF
    UTF8_NO_ROOM = -2, // the units and their terminating zero do not fit in the buffer
};

// Decodes the `length` bytes at `text` into `out`, which has room for `capacity` units, and ends them
// with a zero unit. Returns the number of units before that zero, or a Utf8DecodeFailure. A zero byte
// inside the text is decoded like any other character (the caller passes the length it means).
int DecodeUtf8(const char* text, int length, char16_t* out, int capacity);

} // namespace zv
