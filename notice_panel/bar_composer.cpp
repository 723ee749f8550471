/*
 * Lays the bar down first and then covers whatever lies off the track with the clipped panel.
 */
#include "notice_panel/bar_composer.h"

void ComposeBarStep(HDC frame, const CContourBitmap& panel, HDC bar, int barHeight, HRGN trackCut,
                    POINT trackOrigin, int columns) {
  BitBlt(frame, trackOrigin.x, trackOrigin.y, columns, barHeight, bar, 0, 0, SRCCOPY);
  SelectClipRgn(frame, trackCut);
  panel.DrawContourBitmap(frame);
  // The next step reuses this frame, and its bar copy must not be clipped.
  SelectClipRgn(frame, nullptr);
}
