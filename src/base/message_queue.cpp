#include "message_queue.h"

#include <windows.h>

namespace {

bool gDrained;
DWORD gLastDrain;

} // namespace

void DrainMessages(unsigned seconds) {
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (seconds == 0) return;
        Sleep(1000);
        --seconds;
    }
}

void DrainMessagesWhenDue() {
    // The tick count wraps after 49 days; the unsigned difference stays right across the wrap.
    const DWORD now = GetTickCount();
    if (gDrained && now - gLastDrain < kDrainInterval) return;
    DrainMessages(0);
    gDrained = true;
    gLastDrain = GetTickCount();
}
