// Painting of the wizard frame: the background, the white header strip with the page's title,
// subtitle and the header bitmap, and the engraved brand text at the left end of the lower
// separator.
#pragma once
#include <windows.h>

struct FrameState;

// WM_ERASEBKGND while a page is current: button face everywhere, white above separator 1004 (or
// above separator 1005 on a side-image page).
void EraseFrameBackground(HWND frame, HDC dc, FrameState* state);
// WM_PAINT while the current page is not a side-image page.
void PaintHeaderStrip(HWND frame, FrameState* state);
// Places the brand control on the lower separator's left end; called first at frame initialisation.
void PlaceBrandControl(HWND frame);
// WM_DRAWITEM for the brand control.
void DrawBrandControl(HWND frame, const DRAWITEMSTRUCT* item);
// Deletes the header title font once no frame is left.
void DeleteHeaderTitleFont();
