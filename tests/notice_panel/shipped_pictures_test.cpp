// The pictures built into Ovrelle.dll keep the colour rules the panel relies on.
#include <gtest/gtest.h>

#include "classlib/device_context.h"
#include "classlib/resource_module.h"
#include "notice_panel/bar_composer.h"
#include "notice_panel/resource_ids.h"
#include "pixels.h"

namespace {

constexpr COLORREF kKey = RGB(0, 255, 0);

class ShippedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(L"Ovrelle.dll");
    ASSERT_NE(library_, nullptr);
    classlib::SetResourceModule(library_);
    ASSERT_TRUE(panel_.LoadFromResource(IDB_NOTICE_PANEL));
    ASSERT_TRUE(bar_.LoadFromResource(IDB_NOTICE_BAR));
  }
  // Google Test calls this even when an ASSERT in SetUp has failed, so library_ may still be null
  // here.
  void TearDown() override {
    classlib::SetResourceModule(nullptr);
    panel_.Reset();
    bar_.Reset();
    if (library_ != nullptr) FreeLibrary(library_);
  }

  HMODULE library_ = nullptr;
  CContourBitmap panel_;
  CContourBitmap bar_;
};

// The bar's 170 by 34 area with its top left at 73,32: columns 73 to 242, rows 32 to 65.
bool InTrackBox(int x, int y) { return x >= 73 && x < 73 + 170 && y >= 32 && y < 32 + 34; }

TEST_F(ShippedPictures, SizesAndColourRules) {
  EXPECT_EQ(panel_.Size().cx, 256);
  EXPECT_EQ(panel_.Size().cy, 92);
  EXPECT_EQ(bar_.Size().cx, 170);
  EXPECT_EQ(bar_.Size().cy, 34);

  Picture panel = ReadBitmap(panel_.Get());
  ASSERT_EQ(panel.At(0, 0), kKey);
  ASSERT_EQ(panel.At(255, 0), kKey);
  COLORREF track = panel.At(75, 33);
  int trackPixels = 0;
  for (int y = 0; y < panel.height; ++y) {
    for (int x = 0; x < panel.width; ++x) {
      COLORREF c = panel.At(x, y);
      if (c == kKey) {
        EXPECT_TRUE(y < 8 && (x < 8 || x >= 248)) << "key colour at " << x << "," << y;
      }
      if (c == track) {
        EXPECT_TRUE(InTrackBox(x, y)) << "track colour at " << x << "," << y;
        ++trackPixels;
      }
    }
  }
  // More than half of the box's 5780 pixels must have the track colour, so the test cannot pass on
  // a few matching pixels.
  EXPECT_GT(trackPixels, 170 * 34 / 2);
}

TEST_F(ShippedPictures, ShapeCutsTheTopCornersOnly) {
  classlib::Region shape = panel_.CreateContourRegion();
  ASSERT_TRUE(shape);
  EXPECT_FALSE(shape.Contains(0, 0));
  EXPECT_FALSE(shape.Contains(255, 0));
  EXPECT_TRUE(shape.Contains(0, 91));
  EXPECT_TRUE(shape.Contains(255, 91));
  EXPECT_TRUE(shape.Contains(128, 46));
}

// Steps run in order as in the animation; after step n the track shows the bar
// in its first n columns and the panel everywhere else.
TEST_F(ShippedPictures, ComposingStepsFillsTheTrackFromTheLeft) {
  Picture panel = ReadBitmap(panel_.Get());
  Picture bar = ReadBitmap(bar_.Get());
  COLORREF track = panel.At(75, 33);
  classlib::Region trackCut = panel_.CreateContourRegion(kTrackColourPixel.x, kTrackColourPixel.y);

  classlib::Bitmap frameBitmap;
  {
    classlib::ClientDC screen(nullptr);
    ASSERT_TRUE(frameBitmap.CreateCompatible(screen.Get(), 256, 92));
  }
  classlib::MemoryDC frame;
  frame.Select(frameBitmap.Get());
  classlib::MemoryDC barDc;
  barDc.Select(bar_.Get());
  panel_.DrawContourBitmap(frame.Get());

  for (int step = 1; step <= 170; ++step) {
    ComposeBarStep(frame.Get(), panel_, barDc.Get(), 34, trackCut.Get(), kTrackOrigin, step);
    // All 170 steps are drawn into the same frame, but only the first, middle and last are
    // compared, pixel by pixel.
    if (step != 1 && step != 85 && step != 170) continue;
    // GDI lets a bitmap be selected into just one DC at a time, so it leaves the frame DC while it
    // is read and goes back for the next step.
    frame.RestoreSelections();
    Picture shown = ReadBitmap(frameBitmap.Get());
    frame.Select(frameBitmap.Get());
    int mismatches = 0;
    for (int y = 0; y < 92; ++y) {
      for (int x = 0; x < 256; ++x) {
        // At step 85 the bar is expected in columns 73 to 157; at x = 158 the test is 85 < 85 and
        // the panel stays. Left of 73 the difference is negative and passes, so there only the
        // colour test keeps bar.At from a negative column; SizesAndColourRules checks that the
        // track colour stays inside the box.
        bool showsBar = panel.At(x, y) == track && x - 73 < step;
        COLORREF expected = showsBar ? bar.At(x - 73, y - 32) : panel.At(x, y);
        // Only the first five mismatches are listed by position, while the count goes on to the
        // full total.
        if (shown.At(x, y) != expected && ++mismatches <= 5) {
          ADD_FAILURE() << "step " << step << " pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "step " << step;
  }
}

}  // namespace
