// The resources of Zynvg.exe: dialog templates, menus, icons and the string table.
#pragma once

// Dialog templates.
#define IDD_ZYNVG_MAIN 102
#define IDD_ABOUT 116
#define IDD_MESSAGE 117
#define IDD_CLOSE_PC_NOTIFY 138

// Menus: the main menu of button 1102 and the tray menu.
#define IDR_MAIN_MENU 1103
#define IDR_TRAY_MENU 1201

// Icons: the program (128), the window's small icon and the tray's states (129 to 144).
#define IDI_ZYNVG 128
#define IDI_TRAY_PROTECTED 129
#define IDI_TRAY_OFF 130
#define IDI_TRAY_QUIET 131
#define IDI_TRAY_QUIET_OFF 132
#define IDI_TRAY_UPDATE1 133
#define IDI_TRAY_UPDATE1_OFF 134
#define IDI_TRAY_UPDATE2 135
#define IDI_TRAY_UPDATE2_OFF 136
#define IDI_TRAY_SCAN1_OFF 137
#define IDI_TRAY_SCAN2_OFF 138
#define IDI_TRAY_SCAN1 139
#define IDI_TRAY_SCAN2 140
#define IDI_TRAY_SCAN3_OFF 141
#define IDI_TRAY_SCAN4_OFF 142
#define IDI_TRAY_SCAN3 143
#define IDI_TRAY_SCAN4 144

// Strings.
#define IDS_MAIN_TITLE 5021
#define IDS_STOP_SCAN 5024
#define IDS_NO_THREATS 5049
#define IDS_THREATS_FOUND 5050
#define IDS_FREE_SPACE_MB 5051
#define IDS_QUARANTINE_ITEMS 5052
#define IDS_FREE_SPACE_GB 5053

// Commands of the menus and the tray.
#define ID_ABOUT 1104
#define ID_SHOW_MAIN_WINDOW 10001
#define ID_SHOW_SCAN_PAGE 10002
#define ID_SHOW_UPDATE_PAGE 10003
#define ID_SETTINGS 10004
#define ID_PROTECTION_ON 10005
#define ID_PROTECTION_OFF 10006
#define ID_HISTORY 10007
#define ID_QUARANTINE 10008
#define ID_EXIT 10009
#define ID_WEB_SITE 10010
#define ID_SUPPORT 10011
#define ID_ENTER_GAME_MODE 32779
#define ID_LEAVE_GAME_MODE 32780
