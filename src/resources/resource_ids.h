// Resource ids of the stub, grouped by kind.
#pragma once

// Icon.
#define IDI_PACKAGE 103

// Bitmaps: side image of the welcome and finish pages, header image of the wizard.
#define IDB_SIDE_IMAGE 118
#define IDB_HEADER_IMAGE 132
