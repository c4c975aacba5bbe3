// The protocol between the wizard frame and its pages: the notice the frame sends a page, and the
// description the run sequence hands to the frame. The values are the platform's property-sheet
// ones, sent between ordinary dialog windows.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <cstdint>

#include "page_set.h"
#include "wizard_navigation.h"

static_assert(zv::NOTICE_SET_ACTIVE == static_cast<std::int32_t>(PSN_SETACTIVE) &&
              zv::NOTICE_KILL_ACTIVE == static_cast<std::int32_t>(PSN_KILLACTIVE) &&
              zv::NOTICE_WIZ_BACK == static_cast<std::int32_t>(PSN_WIZBACK) &&
              zv::NOTICE_WIZ_NEXT == static_cast<std::int32_t>(PSN_WIZNEXT) &&
              zv::NOTICE_WIZ_FINISH == static_cast<std::int32_t>(PSN_WIZFINISH) &&
              zv::NOTICE_QUERY_CANCEL == static_cast<std::int32_t>(PSN_QUERYCANCEL));
static_assert(zv::WIZARD_BUTTON_BACK == PSWIZB_BACK && zv::WIZARD_BUTTON_NEXT == PSWIZB_NEXT);

// Sent by the frame to the current page with WM_NOTIFY; the page answers through Result only.
struct PageNotice {
    HWND Frame;
    UINT_PTR FrameId;
    INT Code;
    LONG Result;
};

// A page of a running frame; a page routine's WM_INITDIALOG carries its slot as lParam.
struct PageSlot {
    HWND Window; // null until the page's dialog exists, and again once it is destroyed
    PageEntry Entry;
};

struct WizardDescription {
    HINSTANCE Module;
    std::uint32_t PageCount;
    const PageEntry* Pages;
    std::uint32_t StartPage;
    DLGPROC FrameRoutine; // called after the frame's own handling of every message
    HBITMAP HeaderBitmap; // owned by the caller
    HPALETTE HeaderPalette;
};
