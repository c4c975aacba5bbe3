// Reading the package appended to the program's own executable file.
#pragma once
#include <cstdint>

// Offset where the executable image ends (see pe_image.h), or 0 when the handle is invalid.
std::uint32_t ImageEnd(int handle);

// Opens `path` (the program's own file), finds the package behind the image, unscrambles and parses
// the header block into gPackageHeader and sets PiecesOffset. Returns 0, 3, 13, 14, 38 or the
// header parser's status.
std::int32_t ReadPackage(char* path);
