// The state of one wizard frame, shared by the frame procedure, the page host and the header
// painting. It lives for one RunWizard call.
#pragma once
#include <windows.h>

#include "wizard_sheet.h"

struct PageSlot {
    HWND Window; // null until the page's dialog exists, and again once it is destroyed
    PageEntry Entry;
};

struct FrameState {
    FrameState* Next;
    WizardDescription Description;
    HWND Frame;
    PageSlot* Slots;
    zv::Navigation Navigation;
    zv::ButtonStates Buttons;
};

// The frame whose window is `frame`, or null.
FrameState* FindFrameState(HWND frame);
// The current page's slot, or null before the first activation.
PageSlot* CurrentSlot(FrameState* state);
// True when the current page is a side-image page.
bool OnSideImagePage(FrameState* state);

// The page window procedure of every page: the frame's share of a page's messages, then the page
// routine.
INT_PTR CALLBACK PageHostProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
