#include "free_space_prompt.h"

#include "fill_text.h"
#include "free_space.h"
#include "header_layout.h"
#include "resource_ids.h"
#include "run_state.h"
#include "texts.h"

namespace {

// The message is its two texts, a blank line between them.
constexpr char kTwoParagraphs[] = "%s\n\n%s";
constexpr std::uint32_t kKilobyte = 1024;
constexpr std::uint32_t kMegabyte = 1048576;
// The message is held in a path-sized text; a longer root, title or language-file text is cut.
constexpr std::uint32_t kMessageSize = zv::kPathBufferSize;
constexpr std::uint32_t kUnitSize = 16;
constexpr std::uint32_t kNumberSize = 16; // "4096.00" at most: 4294967295 bytes is 4096.00 MB

} // namespace

double SizeInUnits(std::uint32_t bytes, char* unit, std::uint32_t size) {
    if (bytes < kKilobyte) {
        LoadBuiltinText(IDS_UNIT_BYTES, unit, size);
        return bytes;
    }
    if (bytes < kMegabyte) {
        LoadBuiltinText(IDS_UNIT_KILOBYTES, unit, size);
        return static_cast<double>(bytes) / kKilobyte;
    }
    LoadBuiltinText(IDS_UNIT_MEGABYTES, unit, size);
    return static_cast<double>(bytes) / kMegabyte;
}

void FormatTwoDecimals(double value, char* output) {
    // Every value here is a 32-bit count divided by a power of two: exact in a double, and below
    // 2^32 hundredths once multiplied by 100.
    // Never negative, so adding a half rounds (and the stub has no lround).
    const auto hundredths =
        static_cast<std::uint32_t>(value * 100 + 0.5); // NOLINT(bugprone-incorrect-roundings)
    wsprintfA(output, "%lu.%02lu", static_cast<unsigned long>(hundredths / 100),
              static_cast<unsigned long>(hundredths % 100));
}

bool EnsureFreeSpace(HWND window, const char* path, std::uint32_t required) {
    char root[zv::kPathBufferSize];
    SpaceCheckRoot(path, root);
    while (!HasFreeSpace(root, required)) {
        char unit[kUnitSize];
        char number[kNumberSize];
        FormatTwoDecimals(SizeInUnits(required, unit, kUnitSize), number);

        char first[kMessageSize];
        char second[kMessageSize];
        char format[2 * kMessageSize + 2];
        LoadMessageText(IDS_NOT_ENOUGH_SPACE, first, kMessageSize);
        LoadMessageText(IDS_FREE_UP, second, kMessageSize);
        const char* parts[] = {first, second};
        FillText(format, sizeof format, kTwoParagraphs, parts, 2);

        char message[kMessageSize];
        const char* values[] = {root, number, unit};
        FillText(message, kMessageSize, format, values, 3);
        if (MessageBoxA(window, message, gPackageHeader.Title, MB_ICONERROR | MB_RETRYCANCEL) != IDRETRY)
            return false;
    }
    return true;
}
