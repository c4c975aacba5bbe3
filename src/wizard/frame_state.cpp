/*
 * Keeps each wizard frame's state in a singly linked list headed by a file-level pointer: frames
 * are appended at the tail, found by their window and unlinked by pointer, and the current page's
 * slot is reached through the frame's navigation index.
 */
#include "frame_state.h"

namespace {

FrameState* gFrames;

} // namespace

void AppendFrameState(FrameState* state) {
    // Walking the links by address lets an empty list and a non-empty one be appended the same
    // way.
    FrameState** tail = &gFrames;
    while (*tail)
        tail = &(*tail)->Next;
    *tail = state;
}

void UnlinkFrameState(FrameState* state) {
    for (FrameState** link = &gFrames; *link; link = &(*link)->Next)
        if (*link == state) {
            *link = state->Next;
            return;
        }
}

bool FramesExist() {
    return gFrames != nullptr;
}

FrameState* FindFrameState(HWND frame) {
    for (FrameState* s = gFrames; s; s = s->Next)
        if (s->Frame == frame) return s;
    return nullptr;
}

PageSlot* CurrentSlot(FrameState* state) {
    const unsigned current = state->Navigation.Current;
    return current == zv::kNoPage ? nullptr : &state->Slots[current];
}

bool OnSideImagePage(FrameState* state) {
    PageSlot* slot = CurrentSlot(state);
    return slot && slot->Entry.Style == PAGE_STYLE_SIDE_IMAGE;
}
