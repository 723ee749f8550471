#include "round_trip_display.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ping_results.h"

namespace {

TEST(RoundTripDisplay, TextAndColourByValue) {
  const struct {
    std::int32_t value;
    const wchar_t* text;
    COLORREF colour;
  } rows[] = {
      {-2, L"", kRoundTripGood},  // no text is drawn
      {-1, L"维护中", kRoundTripMaintenance},
      {-7, L"维护中", kRoundTripMaintenance},
      {0, L"1 ms", kRoundTripGood},
      {1, L"1 ms", kRoundTripGood},
      {100, L"100 ms", kRoundTripGood},
      {101, L"101 ms", kRoundTripFair},
      {299, L"299 ms", kRoundTripFair},
      {300, L"300 ms", kRoundTripSlow},
      {65535, L"65535 ms", kRoundTripSlow},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    const RoundTripDisplay display = DisplayRoundTrip(row.value);
    EXPECT_EQ(row.text, display.text);
    if (!display.text.empty()) {
      EXPECT_EQ(row.colour, display.colour);
    }
  }
}

TEST(RoundTripDisplay, SlotOutsideTheTableShows65535) {
  g_pingResults[99].store(42);
  EXPECT_EQ(42, RoundTripOfSlot(99));
  EXPECT_EQ(65535, RoundTripOfSlot(100));
  EXPECT_EQ(65535, RoundTripOfSlot(0xFFFF));
  g_pingResults[99].store(0);
}

TEST(ServerRowLayout, BitmapCentredTextInsetRoundTripShifted) {
  const RECT row = {0, 28, 165, 56};
  const ServerRowLayout layout = LayOutServerRow(row, 165, 13, 25, 40);
  EXPECT_EQ(0, layout.bitmapLeft);
  EXPECT_EQ(29, layout.bitmapTop);  // 28 + (28 - 25) / 2
  EXPECT_EQ(10, layout.nameRect.left);
  EXPECT_EQ(111, layout.nameRect.right);  // ends before the round trip
  EXPECT_EQ(55, layout.nameRect.bottom);
  EXPECT_EQ(35, layout.nameRect.top);  // 29 + (55 - 13 - 29) / 2
  EXPECT_EQ(115, layout.roundTripRect.left);
  EXPECT_EQ(165, layout.roundTripRect.right);
  EXPECT_EQ(layout.nameRect.top, layout.roundTripRect.top);
  // A bitmap taller than the row: the division rounds toward zero.
  EXPECT_EQ(27, LayOutServerRow(row, 165, 13, 31, 40).bitmapTop);
}

// Where the round trip would not fit whole before the visible edge (a
// scroll bar over the tree's right side, a wide text) it moves left, and
// the name ends before it; it never starts left of the name.
TEST(ServerRowLayout, TheRoundTripStaysWholeBeforeTheVisibleEdge) {
  struct Case {
    std::int32_t visibleRight;
    std::int32_t roundTripWidth;
    std::int32_t roundTripLeft;
    std::int32_t nameRight;
  };
  const Case cases[] = {
      {165, 50, 115, 111},  // fits at its place
      {165, 51, 114, 110},  // one pixel too wide
      {149, 45, 104, 100},  // the bar covers the last 16 pixels
      {40, 45, 10, 10},     // no room at all: from the name's left edge
  };
  const RECT row = {0, 0, 165, 28};
  for (const Case& c : cases) {
    const ServerRowLayout layout = LayOutServerRow(row, c.visibleRight, 13, 25, c.roundTripWidth);
    EXPECT_EQ(c.roundTripLeft, layout.roundTripRect.left) << c.visibleRight << " " << c.roundTripWidth;
    EXPECT_EQ(std::max(c.roundTripLeft, c.visibleRight), layout.roundTripRect.right);
    EXPECT_EQ(c.nameRight, layout.nameRect.right);
  }
}

TEST(CopyRowText, NeverMoreThanTheBufferHolds) {
  wchar_t buffer[8];
  wmemset(buffer, L'#', 8);
  CopyRowText(L"server one", buffer, 5);
  EXPECT_STREQ(L"serv", buffer);
  EXPECT_EQ(L'#', buffer[5]);
  CopyRowText(L"ab", buffer, 8);
  EXPECT_STREQ(L"ab", buffer);
  CopyRowText(L"abc\xD83D\xDE00", buffer, 5);  // the pair does not fit
  EXPECT_STREQ(L"abc", buffer);
  CopyRowText(L"abc", buffer, 0);
  CopyRowText(L"abc", nullptr, 4);
  EXPECT_STREQ(L"abc", buffer);
}

}  // namespace
