// The single entry into extraction: password test, staging, free space, cabinet extraction.
#pragma once
#include <cstdint>

#include <windows.h>

// Extracts the package; `progressWindow` is the progress page, or null in a silent run.
std::int32_t RunExtraction(HWND progressWindow);
