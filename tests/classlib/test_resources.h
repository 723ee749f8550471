#pragma once

// Resources of the class-library test program and of its resource library.
#define IDD_TEST_DIALOG 200
#define IDD_MISSING 201
#define IDD_CHILD_PAGE 202
#define IDD_KEYS_DIALOG 203
#define IDB_TEST_BITMAP 300
#define IDS_IN_BOTH 400
#define IDS_ONLY_IN_PROGRAM 401
#define IDC_PAGE_BUTTON 1001
#define IDC_KEYS_FIRST 1101
