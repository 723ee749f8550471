#pragma once

#include <windows.h>

#include "notice_panel/contour_bitmap.h"

// Where the bar track lies in the panel, and the pixel whose colour marks it.
constexpr POINT kTrackOrigin = {73, 32};
constexpr POINT kTrackColourPixel = {75, 33};

// One step of the bar animation on the off-screen frame, which already shows
// the panel: copies the leftmost `columns` columns of the bar to the track
// origin, then draws the panel again clipped to `trackCut` (the panel minus
// the track-coloured pixels), so the bar shows only on the track.
void ComposeBarStep(HDC frame, const CContourBitmap& panel, HDC bar, int barHeight, HRGN trackCut,
                    POINT trackOrigin, int columns);
