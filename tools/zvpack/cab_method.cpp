// Parsing --compress arguments.
#include "cab_method.h"

#include "lzx_decoder.h"
#include "quantum_decoder.h"

namespace zvpack {

bool ParseCabMethod(const std::string& text, CabMethod& method) {
    const auto colon = text.find(':');
    const std::string name = text.substr(0, colon);
    unsigned low = 0, high = 0;
    if (name == "none" || name == "mszip") {
        if (colon != std::string::npos) return false;
        method = {name == "none" ? CabCompression::Stored : CabCompression::Mszip, 0};
        return true;
    }
    if (name == "lzx") {
        low = LZX_MIN_WINDOW_BITS;
        high = LZX_MAX_WINDOW_BITS;
        method = {CabCompression::Lzx, high};
    } else if (name == "quantum") {
        low = QUANTUM_MIN_WINDOW_BITS;
        high = QUANTUM_MAX_WINDOW_BITS;
        method = {CabCompression::Quantum, high};
    } else {
        return false;
    }
    if (colon == std::string::npos) return true;
    const std::string bits = text.substr(colon + 1);
    if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    method.windowBits = static_cast<unsigned>(std::stoul(bits));
    return method.windowBits >= low && method.windowBits <= high;
}

} // namespace zvpack
