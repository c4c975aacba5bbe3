#include "run_command.h"

#include "run_state.h"

// Starting the command lands with command support; it is only reached after an extraction, which
// cannot succeed before then either.
std::int32_t RunCommand() {
    return RUN_COMMAND_FAILED;
}
