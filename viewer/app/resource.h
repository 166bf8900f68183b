// The viewer's resources and the ids of its windows' controls and skin items.
#pragma once

// Dialogs.
#define IDD_ABOUTBOX 100
#define IDD_ZYNRIDAD_DIALOG 102
#define IDD_RESTORE 135
#define IDD_DROP_CONFIRM 137
#define IDD_RESTORE_ALL 138

// Icon and bitmaps (each link button image 41 x 19 pixels).
#define IDR_MAINFRAME 128
#define IDB_RESTORE_PRESSED 129
#define IDB_DELETE 130
#define IDB_DELETE_PRESSED 131
#define IDB_RESTORE 132
#define IDB_HEADER 134

// Strings.
#define IDS_ABOUTBOX 101
#define IDS_FOLDER_MISSING 102
#define IDS_RESTORE_FAILED 103
#define IDS_SAVE_FAILED 104
#define IDS_CHOOSE_FOLDER 105
#define IDS_RESTORE_ALL_DONE 106
#define IDS_RESTORING 107
#define IDS_CANCEL_RESTORE 108

// The About entry of the main window's system menu.
#define IDM_ABOUTBOX 0x0010

// The main window.
#define IDC_QUARANTINE_LIST 1000
#define IDC_EMPTY_ALL 1004
#define IDC_BRING_TO_FRONT 1005
#define IDC_MINIMIZE 1100
#define IDC_LOADING_TEXT 1800
#define IDC_SEARCH_TEXT 1801
#define IDC_FIND_NEXT 1802
#define IDC_LIST_PANEL 1803
#define IDC_RESTORE_ALL 1804
#define IDC_LIST_PLACE 10001

// The list's link buttons.
#define IDC_ROW_RESTORE 1001
#define IDC_ROW_DELETE 1002

// The restore dialog.
#define IDC_RESTORE_FOLDER 1001
#define IDC_RESTORE_TRUST 1002
#define IDC_RESTORE_BROWSE 1003

// The restore-all dialog.
#define IDC_RESTORE_ALL_TEXT 1900
#define IDC_RESTORE_ALL_TRUST 1901
#define IDC_RESTORE_ALL_PROGRESS 1902
#define IDC_RESTORE_ALL_START 1903
#define IDC_RESTORE_ALL_CLOSE 1904
#define IDC_RESTORE_ALL_FINISH 1906
#define IDC_RESTORE_ALL_STOP 1907
#define IDC_RESTORE_ALL_PANEL 11000

// The About box.
#define IDC_ABOUT_VERSION 1200
#define IDC_ABOUT_NOTE 1201
