/* Resource and control ids of the gallery (read by windres and by the C++ sources). */
#pragma once

#define IDD_GALLERY 100
#define IDD_EXCHANGE 101
#define IDD_FAULTS 102
#define IDD_NESTED 103
#define IDR_GALLERY_MENU 110
#define IDB_SCAN_UP 120
#define IDB_SCAN_DOWN 121

/* The main window's controls. */
#define IDC_PUSH 1000
#define IDC_CHECK 1001
#define IDC_RADIO_QUICK 1002
#define IDC_RADIO_FULL 1003
#define IDC_OWNERBUTTON 1004
#define IDC_BITMAPBUTTON 1005
#define IDC_REFLECT 1006
#define IDC_VERSION 1007
#define IDC_PATH 1008
#define IDC_SCHEDULE 1009
#define IDC_PLAINLIST 1010
#define IDC_RESULTS 1011
#define IDC_TABS 1012
#define IDC_PROGRESS 1013
#define IDC_LEVEL 1014
#define IDC_FOLDERS 1015
#define IDC_OWNERLIST 1016
#define IDC_COLORED 1017

/* The data-exchange dialog. */
#define IDC_THREADS 1100
#define IDC_LIBRARY 1101
#define IDC_CLOUD 1102
#define IDC_MODE 1103

/* The faults dialog: an edit, and an id no control has. */
#define IDC_NUMBER 1200
#define IDC_MISSING 1299

/* Menu commands. */
#define ID_FILE_REPORT 32771
#define ID_FILE_EXIT 32772
#define ID_HELP_ABOUT 32773
