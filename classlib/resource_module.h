#pragma once

#include <windows.h>

namespace classlib {

// The module that dialog templates, bitmaps and strings are loaded from. By
// default it is the module (exe or DLL) that holds this code; a program that
// keeps its resources in a resource library names that library here.
HINSTANCE ResourceModule();

// nullptr goes back to the default.
void SetResourceModule(HINSTANCE module);

// The module that holds this code.
HINSTANCE CodeModule();

}  // namespace classlib
