// Resource ids of the stub: the built-in texts the program names, then a block per dialog (its
// template and its controls), bitmaps and the icon. Shared by zvsfx.rc and the code, so plain
// defines only.
#pragma once

// Built-in texts the program names. Every other number of the string table is the message of the
// status of the same number (status_codes.h); the language file's [Strings] keys use the same numbers.
#define IDS_ERROR_CAPTION 1      // "Zentrovar Error": caption of the final message
#define IDS_PRODUCT_NAME 4       // "Zentrovar": caption of the question and of the pages' messages
#define IDS_EXECUTE_FAILURE 49   // [Strings] key of the caption of a command that cannot start
#define IDS_UNPACKING_FILE 50    // "Unpacking %s...": the progress line
#define IDS_NOT_ENOUGH_SPACE 314 // first line of the free-space message
#define IDS_UNIT_MEGABYTES 315   // the size units of the free-space message, always built-in
#define IDS_UNIT_KILOBYTES 316
#define IDS_UNIT_BYTES 317
#define IDS_SIZES_UNREADABLE 318         // a piece's sizes cannot be read
#define IDS_FREE_UP 324                  // second line of the free-space message
#define IDS_EXECUTE_FAILURE_CAPTION 6003 // "Unable to Execute!": without [Strings] 49
#define IDS_LANGUAGE_LOAD_FAILED 6004    // "LoadLanguage Failed": the language file did not unpack

// Icon.
#define IDI_PACKAGE 103

// Bitmaps: side image of the welcome and finish pages, header image of the wizard.
#define IDB_SIDE_IMAGE 118
#define IDB_HEADER_IMAGE 132

// The hidden window that watches for the end of the session while the command runs.
#define IDD_SHUTDOWN_WATCH 1009

// The wizard's frame: the id of its Finish button is also the result of a wizard ended through it.
#define IDC_FRAME_FINISH 12325

// Welcome page.
#define IDD_WELCOME 1000

// Licence page.
#define IDD_LICENCE 1001

// Destination page, plain folder variant.
#define IDD_FOLDER 1002

// Password page.
#define IDD_PASSWORD 1003
#define IDC_PASSWORD_EDIT 1028

// Progress page.
#define IDD_PROGRESS 1005
#define IDC_PROGRESS_STATUS 125
#define IDC_PROGRESS_BAR 1008

// Finish page.
#define IDD_FINISH 1006

// Destination page, with the choice between a folder and the temporary folder.
#define IDD_FOLDER_CHOICE 1007
