// The free-space test with the Retry/Cancel message that says how much room is needed.
#pragma once
#include <cstdint>

#include <windows.h>

// `bytes` in the unit the message uses (bytes below 1 KiB, KB below 1 MiB, else MB); the unit's
// built-in text (never the language file's) goes to `unit` (size bytes).
double SizeInUnits(std::uint32_t bytes, char* unit, std::uint32_t size);

// `value` with two decimals, rounded half away from zero, as "%.2f" writes it ("1023.00", "1.50").
void FormatTwoDecimals(double value, char* output);

// True when the drive of `path` has room for `required` bytes, at once or after Retry; false when
// the user chose Cancel. `window` owns the message (or none).
bool EnsureFreeSpace(HWND window, const char* path, std::uint32_t required);
