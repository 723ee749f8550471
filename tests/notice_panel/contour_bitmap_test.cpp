/*
 * Checks contour regions and drawing against bitmaps built from rows of characters, where each
 * character stands for a colour. The region tests ask about single pixels instead of comparing
 * rectangles, so they don't depend on how the region is put together. The drawing test reads the
 * target back and compares it with the source rows.
 */
#include "notice_panel/contour_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/device_context.h"
#include "pixels.h"

namespace {

COLORREF PatternColour(char c) {
  switch (c) {
    case '#':
      return RGB(0, 255, 0);
    case 'k':
      return RGB(9, 11, 17);
    default:
      return RGB(120, 120, 120);
  }
}

// All rows of a case have the same length, and keyPixel must lie inside them because the expected
// result is looked up there.
struct ContourCase {
  const char* name;
  std::vector<std::string> rows;
  POINT keyPixel;
};

// The region holds exactly the pixels whose colour differs from the key pixel's.
void ExpectRegionMatches(const ContourCase& c, HRGN region) {
  for (int y = 0; y < static_cast<int>(c.rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(c.rows[y].size()); ++x) {
      bool keyed = c.rows[y][x] == c.rows[c.keyPixel.y][c.keyPixel.x];
      // PtInRegion is compared with FALSE so that two plain bools are matched.
      EXPECT_EQ(PtInRegion(region, x, y) != FALSE, !keyed) << c.name << " pixel " << x << "," << y;
    }
  }
  // The loop only visits pixels of the bitmap; the box catches a region that reaches beyond it. An
  // empty region has an all-zero box and passes.
  RECT box = {};
  GetRgnBox(region, &box);
  EXPECT_GE(box.left, 0) << c.name;
  EXPECT_GE(box.top, 0) << c.name;
  EXPECT_LE(box.right, static_cast<LONG>(c.rows[0].size())) << c.name;
  EXPECT_LE(box.bottom, static_cast<LONG>(c.rows.size())) << c.name;
}

TEST(ContourBitmap, RegionLeavesOutEveryKeyColouredPixel) {
  // The cases put key runs at row starts, row ends and over whole rows. In the one keyed at (2,
  // 1), 'k' is left out and '.' stays, so (4, 2) is inside and (5, 2) is not.
  const ContourCase cases[] = {
      {"key at the top corners", {"##....##", "#......#", "........"}, {0, 0}},
      {"run ending at the last column", {"#.......", "....####", "...#.#.#"}, {0, 0}},
      {"whole key-coloured rows", {"#...", "####", "....", "####"}, {0, 0}},
      {"single column", {"#", ".", "#"}, {0, 0}},
      {"key from another pixel", {"......", "..kkk.", "..kk.k"}, {2, 1}},
      {"everything keyed", {"###", "###"}, {0, 0}},
  };
  for (const ContourCase& c : cases) {
    CContourBitmap bitmap;
    bitmap.Reset(MakeBitmap(c.rows, &PatternColour));
    // A key at (0, 0) goes through the overload without arguments, which ties its default to the
    // top left pixel.
    classlib::Region region = c.keyPixel.x == 0 && c.keyPixel.y == 0
                                  ? bitmap.CreateContourRegion()
                                  : bitmap.CreateContourRegion(c.keyPixel.x, c.keyPixel.y);
    // This holds for the fully keyed case too: an empty region is still a region, unlike the
    // failures in the next test.
    ASSERT_TRUE(region) << c.name;
    ExpectRegionMatches(c, region.Get());
  }
}

TEST(ContourBitmap, NoRegionWithoutBitmapOrForAPixelOutside) {
  CContourBitmap empty;
  EXPECT_FALSE(empty.CreateContourRegion());
  EXPECT_FALSE(empty.CreateContourRegion(0, 0));

  CContourBitmap bitmap;
  bitmap.Reset(MakeBitmap({"#..", "..."}, &PatternColour));
  // The bitmap is 3 by 2, so x = 3 and y = 2 are the first values outside, and (2, 1) below is the
  // last pixel inside.
  const POINT outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {3, 2}};
  for (POINT p : outside) EXPECT_FALSE(bitmap.CreateContourRegion(p.x, p.y)) << p.x << "," << p.y;
  EXPECT_TRUE(bitmap.CreateContourRegion(2, 1));
}

TEST(ContourBitmap, DrawCopiesTheWholeBitmapToTheOrigin) {
  const std::vector<std::string> rows = {"#.k", "k.#"};
  CContourBitmap bitmap;
  bitmap.Reset(MakeBitmap(rows, &PatternColour));

  // The target is one column and one row larger than the source, so a copy that goes too far would
  // change its '.' border.
  classlib::Bitmap target(MakeBitmap({"....", "....", "...."}, &PatternColour));
  {
    classlib::MemoryDC dc;
    dc.Select(target.Get());
    EXPECT_TRUE(bitmap.DrawContourBitmap(dc.Get()));
    // An object without a bitmap must report failure and leave the pixels drawn just before as
    // they are.
    EXPECT_FALSE(CContourBitmap().DrawContourBitmap(dc.Get()));
  }
  EXPECT_FALSE(bitmap.DrawContourBitmap(nullptr));

  Picture picture = ReadBitmap(target.Get());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      char expected = y < 2 && x < 3 ? rows[y][x] : '.';
      EXPECT_EQ(picture.At(x, y), PatternColour(expected)) << x << "," << y;
    }
  }
}

}  // namespace
