#pragma once

#include <windows.h>

#include "picture.h"

// What a window shows, read in-process from its top-level window's own
// device context (that surface holds what the children drew, at once; the
// screen's copy may lag behind it). For judging pixels; screenshots for
// people come from screen_capture.h. Top-level windows without a frame.
Picture CaptureWindowSurface(HWND window);

// Bitmap IDB_TREE_SCROLL_SKIN of the stand-in resource library Brevanix.dll,
// the scroll bars' skin; the caller owns it. nullptr when the library or
// bitmap is missing.
HBITMAP LoadScrollSkin();
