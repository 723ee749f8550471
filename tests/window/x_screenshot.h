// Screenshots as the X server shows the screen, taken with xwd -root. Wine's
// own screen device context does not show per-pixel-alpha layered windows
// (the launcher's frame), the X server does. Call it while the windows you
// photograph are known to be shown.
#pragma once

#include <windows.h>

#include "picture.h"

// What the X screen shows now inside `rect` (screen coordinates); empty when
// xwd could not be run or its picture could not be read.
Picture CaptureXScreen(const RECT& rect);

// The share of a face bitmap's drawn pixels (pure green is see-through) that
// the X screen shows unchanged at `place` (screen coordinates). The bitmap
// comes from the loaded Brevanix.dll (UseResourceLibrary).
double FaceShownAt(UINT faceId, const RECT& place);
