/*
 * Checks how the GDI wrappers handle ownership and selection, using real device contexts, bitmaps,
 * regions and a window. The wrappers are tested through what GDI itself reports, such as the
 * bitmap currently selected or the region a window holds. Ownership is read from the wrapper's
 * truth value: it turns false once its handle has moved elsewhere.
 */
#include <gtest/gtest.h>

#include "classlib/bitmap.h"
#include "classlib/device_context.h"
#include "classlib/region.h"

namespace {

TEST(DeviceContext, PutsBackWhatItReplacedBeforeItEnds) {
  classlib::ClientDC screen(nullptr);
  classlib::Bitmap first;
  classlib::Bitmap second;
  ASSERT_TRUE(first.CreateCompatible(screen.Get(), 4, 4));
  ASSERT_TRUE(second.CreateCompatible(screen.Get(), 4, 4));
  // Declared outside the inner block so that it outlives `dc` and can try the same bitmap both
  // during and after that selection.
  classlib::MemoryDC other(screen.Get());
  {
    classlib::MemoryDC dc(screen.Get());
    HGDIOBJ original = GetCurrentObject(dc.Get(), OBJ_BITMAP);
    dc.Select(first.Get());
    dc.Select(second.Get());
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), second.Get());
    dc.RestoreSelections();
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), original) << "the first original, not the last";
    dc.Select(first.Get());
    EXPECT_EQ(other.Select(first.Get()), nullptr) << "a bitmap lives in one context at a time";
  }
  // Ended while `first` was selected: it is free again for another context.
  EXPECT_NE(other.Select(first.Get()), nullptr);
}

TEST(Bitmap, SizeAndLoading) {
  classlib::Bitmap bitmap;
  // An object without a bitmap reports a size of zero instead of failing.
  EXPECT_EQ(bitmap.Size().cx, 0);
  EXPECT_EQ(bitmap.Size().cy, 0);
  EXPECT_FALSE(bitmap.LoadFromResource(12345));
  classlib::ClientDC screen(nullptr);
  ASSERT_TRUE(bitmap.CreateCompatible(screen.Get(), 7, 3));
  EXPECT_EQ(bitmap.Size().cx, 7);
  EXPECT_EQ(bitmap.Size().cy, 3);
  classlib::Bitmap moved = std::move(bitmap);
  EXPECT_FALSE(bitmap);
  EXPECT_EQ(moved.Size().cx, 7);
}

TEST(Region, SubtractAndContain) {
  classlib::Region region = classlib::Region::Rectangle(0, 0, 4, 2);
  // Cuts x 1 to 2 out of row 0, as right and bottom edges are exclusive. Row 0 keeps x 0 and 3,
  // and row 1 stays whole, so (2, 1) is still inside.
  ASSERT_TRUE(region.Subtract(1, 0, 3, 1));
  EXPECT_TRUE(region.Contains(0, 0));
  EXPECT_FALSE(region.Contains(1, 0));
  EXPECT_FALSE(region.Contains(2, 0));
  EXPECT_TRUE(region.Contains(3, 0));
  EXPECT_TRUE(region.Contains(2, 1));
  EXPECT_FALSE(classlib::Region().Contains(0, 0));
}

TEST(Region, WindowTakesTheRegionOrTheCallerKeepsIt) {
  classlib::Region refused = classlib::Region::Rectangle(0, 0, 5, 5);
  EXPECT_FALSE(classlib::SetWindowRegion(nullptr, refused, false));
  EXPECT_TRUE(refused) << "still owned, so it is deleted with its owner";

  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  classlib::Region taken = classlib::Region::Rectangle(0, 0, 5, 5);
  EXPECT_TRUE(classlib::SetWindowRegion(window, taken, false));
  EXPECT_FALSE(taken);
  // GetWindowRgn copies into a region that must already exist, hence the empty one.
  classlib::Region copy = classlib::Region::Rectangle(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(window, copy.Get()), SIMPLEREGION);
  EXPECT_TRUE(copy.Contains(4, 4));
  EXPECT_FALSE(copy.Contains(5, 5));
  DestroyWindow(window);
}

}  // namespace
