/*
 * Dispatches the thread's waiting window messages, with optional one-second pauses between passes.
 */
#include "message_queue.h"

#include <windows.h>

void DrainMessages(unsigned seconds) {
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Each pass drains first, so DrainMessages(2) drains three times and sleeps two seconds
        // whether or not any messages arrived.
        if (seconds == 0) return;
        Sleep(1000);
        --seconds;
    }
}
