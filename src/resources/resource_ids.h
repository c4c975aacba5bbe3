// Resource ids of the stub, grouped by kind.
#pragma once

// Icon.
#define IDI_PACKAGE 103

// Bitmaps: side image of the welcome and finish pages, header image of the wizard.
#define IDB_SIDE_IMAGE 118
#define IDB_HEADER_IMAGE 132

// Dialogs: the hidden window that watches for the end of the session while the command runs.
#define IDD_SHUTDOWN_WATCH 1009
