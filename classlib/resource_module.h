#pragma once

#include <windows.h>

namespace classlib {

// The module that dialog templates, bitmaps and strings are loaded from. By
// default it is the module (exe or DLL) that holds this code; a program that
// keeps its resources in a resource library names that library here. Any
// thread may read it; it is set once at start-up.
HINSTANCE ResourceModule();

// nullptr goes back to the default.
void SetResourceModule(HINSTANCE module);

// The module that holds this code.
HINSTANCE CodeModule();

// The module of the application object (the module holding this code when
// there is none): where lookups go after the resource module.
HINSTANCE ProgramModule();

// The lookup order of every resource: the resource module first, then the
// module of the application object (the module holding this code when there
// is none).
// Returns the first module that holds the resource, or nullptr.
HINSTANCE FindResourceModule(LPCWSTR name, LPCWSTR type);

// A bitmap or an icon (group) loaded in the lookup order; nullptr when none
// of the modules holds it. The caller owns the bitmap; icons loaded this way
// are shared and need no freeing.
HBITMAP LoadBitmapResource(UINT id);
HICON LoadIconResource(UINT id, int size = 0);

}  // namespace classlib
