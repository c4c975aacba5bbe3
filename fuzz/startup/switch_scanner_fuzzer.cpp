// Fuzzes the command-line switch scanner: any argument text must scan without reading past its
// end, and every value it keeps must fit its path-sized text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "switch_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data),
                           size); // stops at an inner zero like a C string
    SwitchSettings s{};
    ScanSwitches(text.c_str(), s);
    if (std::strlen(s.Command) >= kSwitchValueSize || std::strlen(s.Destination) >= kSwitchValueSize)
        std::abort();
    if (s.ExtraArguments &&
        (s.ExtraArguments < text.c_str() || s.ExtraArguments > text.c_str() + text.size()))
        std::abort();
    return 0;
}
