#pragma once

// Resource ids of the notice panel library, shared by the code and the
// resource script.
#define IDD_NOTICE_PANEL 102
#define IDB_NOTICE_PANEL 129
#define IDB_NOTICE_BAR 130
