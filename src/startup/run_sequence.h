// The spine of the program: start-up, the run sequence and the ending.
#pragma once
#include <cstdint>

// The process entry point: prepares the process, reads the package, runs the sequence and ends the
// process through the clean-up. Never returns.
extern "C" void StartProgram();

// The optional Yes/No question, then the wizard or a silent extraction, then the command.
std::int32_t RunSequence();
