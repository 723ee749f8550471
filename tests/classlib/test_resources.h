#pragma once

// Resources of the class-library test program.
#define IDD_TEST_DIALOG 200
#define IDD_MISSING 201
#define IDB_TEST_BITMAP 300
