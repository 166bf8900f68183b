// The resources of the skinned test dialog, and the ids its skin file Test.xml gives its
// controls and items (uikit/tests/skingen.py, TEST_DIALOG).
#pragma once

#define IDD_SKINNED_TEST 100
#define IDI_TEST_SHIELD 101
#define IDD_PLAIN_CONTROLS_TEST 102

// Controls (ctrl_id).
#define IDC_TEST_NAME 1001
#define IDC_TEST_PATH 1002
#define IDC_TEST_NAME_LABEL 1003
#define IDC_TEST_PATH_LABEL 1004
#define IDC_TEST_STATUS 1005
#define IDC_TEST_TITLE 1006
#define IDC_TEST_START_LABEL 1007
#define IDC_TEST_CANCEL_LABEL 1008

// Items (id).
#define ID_ITEM_CAPTION 10
#define ID_ITEM_LOGO 11
#define ID_ITEM_MINIMIZE 20
#define ID_ITEM_CLOSE 21
#define ID_ITEM_STATUS 30
#define ID_ITEM_BADGE 31
#define ID_ITEM_START 40
#define ID_ITEM_CANCEL 41
