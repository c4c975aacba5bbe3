// Running the package's command after a successful extraction.
#pragma once
#include <cstdint>

// RUN_OK when the command was started (and, for a program, has ended); RUN_COMMAND_FAILED when
// it failed to start.
std::int32_t RunCommand();
