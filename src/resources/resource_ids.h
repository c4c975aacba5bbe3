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
#define IDS_FOLDER_NOT_CREATED 312       // the destination pages could not make the folder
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

// The wizard's frame and its controls.
#define IDD_WIZ97SHEET 1010
#define IDC_FRAME_HEADER_LINE 1004 // separator under the header strip
#define IDC_FRAME_BUTTON_LINE 1005 // separator above the buttons
#define IDC_FRAME_BRAND 1006       // owner-drawn brand text
#define IDC_FRAME_HELP 9           // stays hidden and disabled
#define IDC_FRAME_CANCEL 2         // IDCANCEL
#define IDC_FRAME_BACK 12323
#define IDC_FRAME_NEXT 12324
#define IDC_FRAME_FINISH 12325 // also the wizard result of a run that ended through Finish

// Picture control of the side-image pages (welcome and finish).
#define IDC_SIDE_IMAGE 133

// Welcome and readme page.
#define IDD_WELCOME 1000
#define IDC_WELCOME_TEXT 1021

// Licence page.
#define IDD_LICENCE 1001
#define IDC_LICENCE_TEXT 1002
#define IDC_LICENCE_ACCEPT 121
#define IDC_LICENCE_DECLINE 122

// Destination page, plain folder.
#define IDD_FOLDER 1002
#define IDC_FOLDER_INTRO 101
#define IDC_FOLDER_LABEL 102
#define IDC_FOLDER_EDIT 1000
#define IDC_FOLDER_BROWSE 103

// Password page.
#define IDD_PASSWORD 1003
#define IDC_PASSWORD_INTRO 107
#define IDC_PASSWORD_LABEL 106
#define IDC_PASSWORD_EDIT 1028

// Overwrite prompt.
#define IDD_OVERWRITE 1004
#define IDC_OVERWRITE_YES 109
#define IDC_OVERWRITE_NO 110
#define IDC_OVERWRITE_YES_ALL 111
#define IDC_OVERWRITE_NO_ALL 112
#define IDC_OVERWRITE_FIRST_LINE 113
#define IDC_OVERWRITE_PATH 1016
#define IDC_OVERWRITE_QUESTION 114

// Progress page.
#define IDD_PROGRESS 1005
#define IDC_PROGRESS_INTRO 124
#define IDC_PROGRESS_STATUS 125
#define IDC_PROGRESS_BAR 1008

// Finish page.
#define IDD_FINISH 1006
#define IDC_FINISH_TITLE 100
#define IDC_FINISH_TEXT 101

// Destination page, temporary-or-folder choice.
#define IDD_FOLDER_CHOICE 1007
#define IDC_CHOICE_TEMP 107
#define IDC_CHOICE_FOLDER 101
#define IDC_CHOICE_LABEL 102
#define IDC_CHOICE_EDIT 1000
#define IDC_CHOICE_BROWSE 103
#define IDC_CHOICE_NOTE 108

// Built-in strings of the wizard.
#define IDS_CANCEL_QUESTION 32 // "Do you wish to cancel the installation?"
#define IDS_BIG_TITLE_FONT 328 // font of the welcome heading and the finish title
#define IDS_FINISH_BUTTON 329  // "&Finish"
#define IDS_HEADER_TITLE_FONT 6001
#define IDS_DIALOG_FONT 6002
