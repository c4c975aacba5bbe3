// Parsing --compress arguments.
#include "cab_method.h"

#include "lzx_decoder.h"
#include "quantum_decoder.h"

namespace zvpack {

// Accepts "none", "mszip" with an optional ":fast" or ":best", and "lzx" or "quantum" with an
// optional window, level, or window then level. For example, "lzx:16:best" gives window 16 and
// level best, and "quantum:best" gives the largest window and level best. `method` may be partly
// set even when false is returned.
bool ParseCabMethod(const std::string& text, CabMethod& method) {
    const auto colon = text.find(':');
    const std::string name = text.substr(0, colon);
    unsigned low = 0, high = 0;
    if (name == "none") {
        method = {CabCompression::Stored, 0};
        // "none" takes no suffix, so "none:fast" is refused.
        return colon == std::string::npos;
    }
    if (name == "mszip") {
        // A level only: the window is always 32 KiB.
        method = {CabCompression::Mszip, 0};
        if (colon == std::string::npos) return true;
        const std::string word = text.substr(colon + 1);
        if (word == "best") method.level = EncoderLevel::Best;
        // "fast" keeps the level set by the initializer above; any word other than best or fast
        // fails.
        return word == "best" || word == "fast";
    }
    if (name == "lzx") {
        low = LZX_MIN_WINDOW_BITS;
        high = LZX_MAX_WINDOW_BITS;
        // Without a window number, the window defaults to the method's largest.
        method = {CabCompression::Lzx, high};
    } else if (name == "quantum") {
        low = QUANTUM_MIN_WINDOW_BITS;
        high = QUANTUM_MAX_WINDOW_BITS;
        method = {CabCompression::Quantum, high};
    } else {
        return false;
    }
    if (colon == std::string::npos) return true;
    // Then a window size, a level, or both in that order.
    const std::string rest = text.substr(colon + 1);
    const auto second = rest.find(':');
    std::string word = rest.substr(0, second);
    const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        // Refusing more than two digits keeps stoul from overflowing; a range check then follows.
        if (word.size() > 2) return false;
        method.windowBits = static_cast<unsigned>(std::stoul(word));
        if (method.windowBits < low || method.windowBits > high) return false;
        if (second == std::string::npos) return true;
        word = rest.substr(second + 1);
    } else if (second != std::string::npos) {
        // A non-number followed by a second colon, as in "lzx:best:16", is refused because the
        // level must come last.
        return false;
    }
    if (word == "best")
        method.level = EncoderLevel::Best;
    else if (word != "fast")
        return false;
    return true;
}

} // namespace zvpack
