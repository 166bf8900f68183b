/* Resources of the window layer's tests (read by windres and by the tests). */
#pragma once

#define IDD_EXCHANGE_TEST 300
#define IDD_INIT_ENDS 301
#define IDR_TEST_MENU 310

#define IDC_INT 3000
#define IDC_TEXT 3001
#define IDC_CHECK_BOX 3002
#define IDC_RADIO_A 3003
#define IDC_RADIO_B 3004
#define IDC_RADIO_C 3005
#define IDC_LIST 3006
#define IDC_DROPDOWN 3007
#define IDC_DROPLIST 3008
#define IDC_AFTER_GROUP 3009

#define ID_TEST_OPEN 33001
#define ID_TEST_CLOSE 33002
