// Running the package's command after a successful extraction.
#pragma once
#include <cstdint>

// 0 when the command was started (and, for a program, has ended); 12 when it failed to start.
std::int32_t RunCommand();
