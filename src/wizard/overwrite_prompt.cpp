#include "overwrite_prompt.h"

#include "run_state.h"

// Until the prompt's dialog exists the question cannot be shown, which is answered as when the
// prompt cannot be created: this file is written over and the policy stays "ask".
std::uint32_t AskOverwrite(HWND /*progressPage*/, const char* /*path*/, bool* overwrite) {
    *overwrite = true;
    return OVERWRITE_ASK;
}
