#include "switches.h"

// The switch scanner lands with the command-line support; until then a package runs with the
// settings of its header alone.
int ApplySwitches(const char* /*arguments*/) {
    return 0;
}
