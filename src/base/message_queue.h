// Keeping the windows alive during long operations: the program has one thread, so staging,
// extraction and the wait for the command dispatch the thread's waiting messages between steps.
#pragma once

// Dispatches every waiting message of the thread; while the queue is empty and `seconds` is above
// zero, sleeps a second and drains again. DrainMessages(0) is a single pass.
void DrainMessages(unsigned seconds);

// DrainMessages(0) when the last drain of this routine is at least kDrainInterval milliseconds ago
// (and on its first call). Loops that step through many small items call it once per item: looking
// at an empty queue costs a round trip to the window system, which per item outweighed the item.
void DrainMessagesWhenDue();

// Often enough for a window to repaint and a click on Cancel to be seen at once.
inline constexpr unsigned kDrainInterval = 50;
