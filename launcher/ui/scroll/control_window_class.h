// Window classes of the skinned controls, registered once per process with
// the module that holds this code, an arrow cursor and no background brush.
// Any thread may call it; the first registration wins.
#pragma once

#include <windows.h>

// Registers the class unless it exists; false when it cannot be registered.
// A control that keeps its object in the window's extra bytes asks for
// sizeof(LONG_PTR) of them, so the user-data slot stays free for its owner.
bool RegisterControlClass(const wchar_t* name, WNDPROC procedure, UINT classStyle, int extraBytes);
