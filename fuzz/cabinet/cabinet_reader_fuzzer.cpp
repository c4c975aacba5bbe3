// Fuzzes the cabinet reader with every codec behind it. The input is a cabinet; when it holds a second
// "MSCF" signature, the bytes from there on are a second cabinet, served under whatever name the
// reader asks for when a folder continues. Every file is extracted; the output is thrown away.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reader_harness.h"

namespace {

std::vector<std::uint8_t> gNext;

std::int32_t Answer(std::int32_t kind, CabinetNotification* n) {
    if (kind != CAB_NOTE_NEXT_CABINET) return cabtest::Harness::kDefault;
    if (n->errorCode != 0 || gNext.empty()) return -1;
    cabtest::Harness::Get().files[std::string(n->text3) + n->text1] = gNext;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cabtest::Harness& h = cabtest::Harness::Get();
    h.Reset();
    h.record = false;
    h.answer = Answer;
    std::size_t split = size;
    for (std::size_t i = 4; i + 4 <= size; ++i)
        if (std::memcmp(data + i, "MSCF", 4) == 0) {
            split = i;
            break;
        }
    h.files["in\\first.cab"].assign(data, data + split);
    gNext.assign(data + split, data + size);
    if (!gNext.empty()) h.files["in\\second.cab"] = gNext;

    CabinetError error = {};
    CabinetReader* r = h.Create(&error);
    const std::int32_t handle = h.OpenFile("in\\first.cab");
    CabinetSummary summary;
    CabinetIsCabinet(r, handle, &summary);
    h.CloseFile(handle);
    CabinetCopy(r, "first.cab", "in\\", 0, cabtest::Harness::Notify, nullptr, nullptr);
    if (!gNext.empty()) CabinetCopy(r, "second.cab", "in\\", 0, cabtest::Harness::Notify, nullptr, nullptr);
    CabinetDestroy(r);
    if (h.OpenHandles() != 0 || h.liveAllocations != 0) __builtin_trap(); // leaked handle or memory
    return 0;
}
