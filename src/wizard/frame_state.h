// The state of one wizard frame, shared by the frame procedure, the page host and the header
// painting. It lives for one RunWizard call.
#pragma once
#include <windows.h>

#include "frame_protocol.h"

struct FrameState {
    FrameState* Next;
    WizardDescription Description;
    HWND Frame;
    PageSlot* Slots;
    zv::Navigation Navigation;
    zv::ButtonStates Buttons;
};

// The frame list: one frame at a time in this program, kept as a list.
void AppendFrameState(FrameState* state);
void UnlinkFrameState(FrameState* state);
// True while a frame is in the list.
bool FramesExist();
// The frame whose window is `frame`, or null.
FrameState* FindFrameState(HWND frame);
// The current page's slot, or null before the first activation.
PageSlot* CurrentSlot(FrameState* state);
// True when the current page is a side-image page.
bool OnSideImagePage(FrameState* state);
