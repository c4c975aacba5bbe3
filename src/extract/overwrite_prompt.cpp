#include "overwrite_prompt.h"

// Until the prompt's dialog exists the question cannot be shown, which is answered as when the
// prompt cannot be created: this file is written over and the policy stays "ask".
std::uint32_t AskOverwrite(const char* /*path*/, bool* overwrite) {
    *overwrite = true;
    return 0;
}
