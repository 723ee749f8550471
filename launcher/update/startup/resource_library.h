// The module that the launcher's dialog templates, bitmaps, pictures and
// strings come from: the resource library once it is loaded, the program's
// own module before that.
#pragma once

#include <windows.h>

#include <string>

// Loads the library `fileName` from the running program's folder and makes it
// the resource module. False with the thread's last error set when it cannot
// be loaded.
bool LoadResourceLibrary(const wchar_t* fileName);
// Frees the loaded library; the program's own module serves again.
void FreeResourceLibrary();
HINSTANCE ResourceModule();

// String resource `id` of the resource module; empty when it has none.
std::wstring LoadResourceText(UINT id);
