/*
 * Composes a small bar onto a panel step by step and compares every frame pixel with a result
 * worked out from the character pictures. The same frame bitmap is carried from step to step, as
 * columns grows from 1 to 4.
 */
#include "notice_panel/bar_composer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/device_context.h"
#include "pixels.h"

namespace {

// '#' key, 't' track, '.' panel body, digits: bar pixels.
COLORREF Colour(char c) {
  switch (c) {
    case '#':
      return RGB(0, 255, 0);
    case 't':
      return RGB(9, 11, 17);
    case '.':
      return RGB(40, 60, 90);
    default:
      // Each digit gets its own green value, 0 for '0' up to 140 for '7', so a shifted bar pixel
      // shows up.
      return RGB(200, 20 * (c - '0'), 100);
  }
}

// A track with a hole in it: (3, 2) lies in the bar's box but is panel.
const std::vector<std::string> kPanel = {
    "#......#",
    ".tttt...",
    ".tt.t...",
    "........",
};
const std::vector<std::string> kBar = {"0123", "4567"};
constexpr POINT kOrigin = {1, 1};

TEST(BarComposer, EachStepShowsTheBarOnlyOnTheTrackUpToItsColumn) {
  CContourBitmap panel;
  panel.Reset(MakeBitmap(kPanel, &Colour));
  classlib::Bitmap barBitmap(MakeBitmap(kBar, &Colour));
  // The key pixel (1, 1) is a track pixel, so this region covers everything but the track.
  classlib::Region trackCut = panel.CreateContourRegion(kOrigin.x, kOrigin.y);
  classlib::Bitmap frameBitmap(MakeBitmap(kPanel, &Colour));

  for (int columns = 1; columns <= 4; ++columns) {
    {
      // The inner scope ends both DCs before the frame is read back.
      classlib::MemoryDC frame;
      frame.Select(frameBitmap.Get());
      classlib::MemoryDC bar;
      bar.Select(barBitmap.Get());
      ComposeBarStep(frame.Get(), panel, bar.Get(), 2, trackCut.Get(), kOrigin, columns);
    }
    Picture picture = ReadBitmap(frameBitmap.Get());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        int barX = x - kOrigin.x;
        // At step 4, pixel (4, 2) shows bar digit '7', while the hole at (3, 2) stays panel. The
        // track test comes first and keeps barX and the row inside kBar.
        bool showsBar = kPanel[y][x] == 't' && barX < columns;
        char expected = showsBar ? kBar[y - kOrigin.y][barX] : kPanel[y][x];
        EXPECT_EQ(picture.At(x, y), Colour(expected)) << "step " << columns << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
