// The bar's geometry as a table: thumb length and place, part spans and hit
// tests for ranges, pages and positions, the zero cases included.
#include "scroll_bar_geometry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

namespace {

using namespace scroll_part;

struct LayoutCase {
  const char* name;
  std::int32_t length;
  std::int32_t cell;
  ScrollValues values;
  ThumbRule rule;
  // Expected along the bar.
  std::int32_t arrow;
  std::int32_t track;
  std::int32_t thumb;
  std::int32_t offset;
};

class BarLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BarLayoutTable, ThumbLengthAndPlace) {
  const LayoutCase& c = GetParam();
  const BarLayout layout = LayOutBar(c.length, c.cell, c.values, c.rule);
  EXPECT_EQ(layout.arrow, c.arrow);
  EXPECT_EQ(layout.track, c.track);
  EXPECT_EQ(layout.thumb, c.thumb);
  EXPECT_EQ(layout.offset, c.offset);
  // Whatever the values, the parts tile the bar in order.
  EXPECT_EQ(layout.PartSpan(kLineUp).begin, 0);
  EXPECT_EQ(layout.PartSpan(kLineUp).end, layout.PartSpan(kPageUp).begin);
  EXPECT_EQ(layout.PartSpan(kPageUp).end, layout.PartSpan(kThumb).begin);
  EXPECT_EQ(layout.PartSpan(kThumb).end, layout.PartSpan(kPageDown).begin);
  EXPECT_EQ(layout.PartSpan(kPageDown).end, layout.PartSpan(kLineDown).begin);
  EXPECT_EQ(layout.PartSpan(kLineDown).end, c.length);
  EXPECT_LE(layout.PartSpan(kThumb).end, c.length - layout.arrow) << "the thumb stays within the track";
}

ScrollValues Values(std::int32_t minimum, std::int32_t maximum, std::uint32_t page, std::int32_t position,
                    std::int32_t track = -1) {
  ScrollValues values;
  values.minimum = minimum;
  values.maximum = maximum;
  values.page = page;
  values.position = position;
  values.trackPosition = track;
  return values;
}

constexpr ThumbRule kDraw = ThumbRule::kForDrawing;
constexpr ThumbRule kInput = ThumbRule::kForInput;

INSTANTIATE_TEST_SUITE_P(
    Cases, BarLayoutTable,
    ::testing::Values(
        // A tree of 30 rows, 10 shown, on a 300-pixel bar with 12-pixel cells:
        // track 276, thumb 10 * 276 / 30 = 92, free 184, steps 29 - 10 + 1 = 20.
        LayoutCase{"top", 300, 12, Values(0, 29, 10, 0), kDraw, 12, 276, 92, 0},
        LayoutCase{"middle", 300, 12, Values(0, 29, 10, 10), kDraw, 12, 276, 92, 10 * 184 / 20},
        LayoutCase{"bottom", 300, 12, Values(0, 29, 10, 20), kDraw, 12, 276, 92, 184},
        // The track position, while set, places the thumb.
        LayoutCase{"dragged", 300, 12, Values(0, 29, 10, 0, 15), kDraw, 12, 276, 92, 15 * 184 / 20},
        // A page of 10 in 0..999 on a 200-pixel track: the minimum thumb.
        LayoutCase{"minimum thumb", 224, 12, Values(0, 999, 10, 0), kDraw, 12, 200, 6, 0},
        LayoutCase{"page 0", 224, 12, Values(0, 999, 0, 495), kDraw, 12, 200, 6, 495 * 194 / 1000},
        // A track shorter than 6 pixels shows no thumb.
        LayoutCase{"short track", 29, 12, Values(0, 29, 10, 5), kDraw, 12, 5, 0, 5 * 5 / 20},
        // A bar shorter than two cells: the arrows share it, no track.
        LayoutCase{"shorter than two cells", 20, 12, Values(0, 29, 10, 5), kDraw, 10, 0, 0, 0},
        LayoutCase{"no length", 0, 12, Values(0, 29, 10, 5), kDraw, 0, 0, 0, 0},
        // Nothing to scroll: drawn without a thumb, the input thumb centred.
        LayoutCase{"page equals range, drawn", 300, 12, Values(0, 9, 10, 0), kDraw, 12, 276, 0, 138},
        LayoutCase{"page equals range, input", 300, 12, Values(0, 9, 10, 0), kInput, 12, 276, 276, 0},
        // A page larger than the range: the thumb is cut to the track.
        LayoutCase{"page beyond range, drawn", 300, 12, Values(0, 9, 40, 0), kDraw, 12, 276, 0, 138},
        LayoutCase{"page beyond range, input", 300, 12, Values(0, 9, 40, 3), kInput, 12, 276, 276, 0},
        // An empty range (maximum below minimum): no thumb, no division.
        LayoutCase{"empty range", 300, 12, Values(0, -1, 10, 0), kDraw, 12, 276, 0, 138},
        LayoutCase{"empty range, input", 300, 12, Values(5, 0, 0, 3), kInput, 12, 276, 0, 138},
        // Huge values do not overflow, and a position past the end stays in
        // the track.
        LayoutCase{"huge page", 300, 12, Values(0, 0x7FFFFFFF, 0x40000000, 0), kDraw, 12, 276, 138, 0},
        LayoutCase{"position past the end", 300, 12, Values(0, 29, 10, 500), kDraw, 12, 276, 92, 184},
        LayoutCase{"negative position", 300, 12, Values(0, 29, 10, -7), kDraw, 12, 276, 92, 0}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(BarLayout, HitTestFindsEachPartAndNothingBeforeTheBar) {
  // Thumb at 12 + 92 = 104 .. 196.
  const BarLayout layout = LayOutBar(300, 12, Values(0, 29, 10, 10), kInput);
  ASSERT_EQ(layout.offset, 92);
  const struct {
    std::int32_t along;
    std::int32_t part;
  } cases[] = {{-1, kNone},      {0, kLineUp},     {11, kLineUp},      {12, kPageUp},     {103, kPageUp},
               {104, kThumb},    {195, kThumb},    {196, kPageDown},   {287, kPageDown},  {288, kLineDown},
               {299, kLineDown}, {400, kLineDown}};
  for (const auto& c : cases) EXPECT_EQ(layout.HitTest(c.along), c.part) << "at " << c.along;
}

TEST(BarLayout, AnUnknownPartHasAnEmptySpan) {
  const BarLayout layout = LayOutBar(300, 12, Values(0, 29, 10, 10), kDraw);
  EXPECT_EQ(layout.PartSpan(4), (BarSpan{0, 0}));
  EXPECT_EQ(layout.PartSpan(kNone), (BarSpan{0, 0}));
}

struct DragCase {
  const char* name;
  ScrollValues values;
  std::int32_t start;
  std::int32_t delta;
  std::int32_t expected;
};

TEST(DragPosition, FollowsTheMouseAndStopsAtBothEnds) {
  // 300-pixel bar, 12-pixel cells: free track 184 for 20 steps.
  const DragCase cases[] = {
      {"no move", Values(0, 29, 10, 5), 5, 0, 5},
      {"down 46 px", Values(0, 29, 10, 0), 0, 46, 5},
      {"up rounds toward zero", Values(0, 29, 10, 10), 10, -9, 10},
      {"past the top", Values(0, 29, 10, 10), 10, -500, 0},
      {"past the bottom", Values(0, 29, 10, 10), 10, 500, 20},
      {"minimum not 0", Values(3, 32, 10, 3), 3, -40, 3},
      {"one step", Values(0, 29, 10, 10), 10, -10, 9},
      // Nothing to scroll, or an empty range: the drag stays at the minimum.
      {"page equals range", Values(0, 9, 10, 0), 0, 50, 0},
      {"page beyond range", Values(0, 9, 40, 0), 0, 50, 0},
      {"empty range", Values(4, 0, 0, 4), 4, 50, 4},
      {"page 0", Values(0, 99, 0, 0), 0, 97, 97 * 100 / 270},
  };
  for (const DragCase& c : cases) {
    EXPECT_EQ(DragPosition(300, 12, c.values, c.start, c.delta), c.expected) << c.name;
  }
}

TEST(DragPosition, ABarWithoutTrackDoesNotDivideByZero) {
  EXPECT_EQ(DragPosition(20, 12, Values(0, 29, 10, 5), 5, 30), 5);
  // A 6-pixel track holds only the shortest thumb: no free track.
  EXPECT_EQ(DragPosition(30, 12, Values(0, 29, 10, 5), 5, 80), 5);
}

}  // namespace
