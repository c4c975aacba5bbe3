// A project file: an INI file that describes a package once, for `zvpack build PROJECT.ini`.
//
//   ; comment (also # at the start of a line)
//   [package]
//   output = hello.exe          ; every key of build's option table (see build_options.cpp)
//   title = Hello
//   ask-destination = yes       ; switches take yes/no, true/false, on/off or 1/0
//   [files]
//   add = readme.txt            ; a file, a folder or a glob
//   add = bin/*.dll -> lib      ; stored under the folder lib
//   exclude = *.bak             ; left out of folders and globs
//   piece = extra.cab           ; a ready-made cabinet
//
// Values are trimmed; a value in double quotes keeps its blanks. Paths are relative to the project
// file's folder. A key that is not repeatable may be given once. Faults read `file:line: message`.
#pragma once
#include <string>
#include <vector>

#include "build_options.h"

namespace zvpack {

// Reads the project file at `path` into `given`, in the order of its lines. On a fault returns false
// with `error` as `file:line: message`.
bool ReadProjectFile(const std::string& path, std::vector<GivenOption>& given, std::string& error);

// The same for the text of a project file named `path` (its folder makes relative paths whole).
bool ParseProjectText(const std::string& text, const std::string& path, std::vector<GivenOption>& given,
                      std::string& error);

} // namespace zvpack
