// Keeping the windows alive during long operations: the program has one thread, so staging,
// extraction and the wait for the command dispatch the thread's waiting messages between steps.
#pragma once

// Dispatches every waiting message of the thread; while the queue is empty and `seconds` is above
// zero, sleeps a second and drains again. DrainMessages(0) is a single pass.
void DrainMessages(unsigned seconds);
