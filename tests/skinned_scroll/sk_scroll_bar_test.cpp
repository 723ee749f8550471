// The skinned scroll bar in a plain parent window, driven with real mouse
// input: its looks, its scroll-information messages, thumb drags and the
// auto-repeat of arrows and track.
#include "sk_scroll_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "player_input.h"
#include "message_pump.h"
#include "recording_parent.h"
#include "scroll_bar_geometry.h"
#include "window_pictures.h"

namespace {

// The numbers in the tests follow from these two sizes: the track is 300 - 2 * 12 = 276 pixels,
// and the values 0..29 with page 10 give a 92-pixel thumb and 184 free pixels for 20 steps.
constexpr std::int32_t kCell = 12;
constexpr std::int32_t kLength = 300;
constexpr std::int32_t kBarId = 77;

// Gives each test a fresh parent and a vertical bar at position 0. Input goes through the real
// cursor and button, so a test has to pump messages before it looks at the result, and the
// desktop's mouse state carries over from one test to the next.
class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_ = LoadScrollSkin();
    ASSERT_NE(skin_, nullptr) << "the scroll skin bitmap of Brevanix.dll";
    skinPicture_ = ReadBitmap(skin_);
    ASSERT_EQ(skinPicture_.width, 9 * kCell);
    ASSERT_EQ(skinPicture_.height, 3 * kCell);
    parent_ = std::make_unique<RecordingParent>(60, 60, 240, 380);
    bar_ = std::make_unique<SkScrollBar>();
    // The rectangle is 20 pixels wide on purpose: the first test expects the skin to bring it down
    // to one cell.
    ASSERT_TRUE(bar_->Create(WS_CHILD | WS_VISIBLE | SBS_VERT, {20, 20, 40, 20 + kLength}, parent_->Handle(), kBarId));
    bar_->SetSkin(skin_);
    SetValues(0, 29, 10, 0);
    // The mouse starts away from the bar, so no part is hot.
    ASSERT_TRUE(MoveMouseOnto(parent_->Handle(), 200, 360));
    UpdateWindow(parent_->Handle());
  }

  void TearDown() override {
    // A test that stopped at a failed assertion may have left the button down. The release is
    // pumped while the bar still exists, then the bar goes before its parent and the skin last,
    // after the bar that was given it.
    ReleaseLeft();
    PumpFor(50);
    bar_.reset();
    parent_.reset();
    DeleteObject(skin_);
  }

  HWND Bar() const { return bar_->Handle(); }

  void SetValues(std::int32_t minimum, std::int32_t maximum, UINT page, std::int32_t position) {
    SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, minimum, maximum, page, position, 0};
    SendMessageW(Bar(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  }
  void SetPosition(std::int32_t position) {
    // Only SIF_POS is set, so the zeros for range and page are ignored and the bar keeps its own.
    SCROLLINFO info = {sizeof(info), SIF_POS, 0, 0, 0, position, 0};
    SendMessageW(Bar(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  }


  size_t ScrollCount() const { return parent_->scrolls.size(); }
  // The count is a total since the start of the test and more notices also satisfy it; tests that
  // must rule out extra ones compare ScrollCount() afterwards.
  bool WaitForScrolls(size_t count) {
    return PumpUntil([&] { return parent_->scrolls.size() >= count; });
  }

  // What the bar shows at (x, y), against a skin cell's pixel.
  COLORREF Shown(std::int32_t x, std::int32_t y) const {
    Picture shown = CaptureWindowSurface(Bar());
    // A point outside the picture gives CLR_INVALID, which equals no RGB colour, so the comparison
    // fails instead of reading past the pixels.
    return shown.width > x && shown.height > y ? shown.At(x, y) : CLR_INVALID;
  }
  // Columns are parts, as the tests use them: 0 up, 1 down, 2 thumb, 3 track, 4 left, 5 right.
  // Rows are states: 0 normal, 1 hot, 2 pressed. Cell(1, 2, 6, 6) is thus the skin pixel (18, 30),
  // in the pressed down arrow.
  COLORREF Cell(std::int32_t column, std::int32_t row, std::int32_t x, std::int32_t y) const {
    return skinPicture_.At(column * kCell + x, row * kCell + y);
  }

  HBITMAP skin_ = nullptr;
  Picture skinPicture_;
  std::unique_ptr<RecordingParent> parent_;
  std::unique_ptr<SkScrollBar> bar_;
};

TEST_F(ScrollBarTest, TheSkinSetsTheThicknessAndEveryPartIsDrawnFromItsCell) {
  RECT rect = {};
  GetWindowRect(Bar(), &rect);
  EXPECT_EQ(rect.right - rect.left, kCell) << "a vertical bar is one cell wide";
  EXPECT_EQ(rect.bottom - rect.top, kLength) << "and keeps its length";
  // Thumb for 0..29, page 10 at position 0: 12 .. 104.
  EXPECT_EQ(bar_->GetPartRect(SB_THUMBTRACK).top, 12);
  EXPECT_EQ(bar_->GetPartRect(SB_THUMBTRACK).bottom, 104);

  const Picture shown = CaptureWindowSurface(Bar());
  ASSERT_EQ(shown.width, kCell);
  for (std::int32_t y = 0; y < kCell; ++y) {
    for (std::int32_t x = 0; x < kCell; ++x) {
      EXPECT_EQ(shown.At(x, y), Cell(0, 0, x, y)) << "up arrow at " << x << "," << y;
      EXPECT_EQ(shown.At(x, kLength - kCell + y), Cell(1, 0, x, y)) << "down arrow at " << x << "," << y;
    }
  }
  EXPECT_EQ(shown.At(6, 12), Cell(2, 0, 6, 0)) << "thumb's top cap";
  EXPECT_EQ(shown.At(6, 60), Cell(2, 0, 6, 5)) << "thumb's middle";
  // The thumb's bottom, 104, is exclusive, so row 103 is its last and shows the last row of the
  // cell.
  EXPECT_EQ(shown.At(6, 103), Cell(2, 0, 6, kCell - 1)) << "thumb's bottom cap";
  EXPECT_EQ(shown.At(3, 200), Cell(3, 0, 3, 0)) << "track after the thumb";
}

TEST_F(ScrollBarTest, ScrollInformationIsTakenByMaskAndReadBack) {
  // Every field differs from the bar's current value while the mask names the page alone, so a
  // field taken by mistake would show in the read below.
  SCROLLINFO set = {sizeof(set), SIF_PAGE, 5, 50, 7, 9, 0};
  EXPECT_EQ(SendMessageW(Bar(), SBM_SETSCROLLINFO, FALSE, reinterpret_cast<LPARAM>(&set)), 1);
  SCROLLINFO got = {};
  got.cbSize = sizeof(got);
  got.fMask = SIF_ALL;
  EXPECT_EQ(SendMessageW(Bar(), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&got)), 1);
  EXPECT_EQ(got.nPage, 7u) << "the page is taken";
  EXPECT_EQ(got.nMin, 0) << "the range is not";
  EXPECT_EQ(got.nMax, 29);
  EXPECT_EQ(got.nPos, 0) << "nor the position";
  EXPECT_EQ(got.nTrackPos, -1) << "no drag runs";
  set.fMask = SIF_RANGE | SIF_POS | SIF_TRACKPOS;
  set.nTrackPos = 3;
  SendMessageW(Bar(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&set));
  SendMessageW(Bar(), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.nMin, 5);
  EXPECT_EQ(got.nMax, 50);
  EXPECT_EQ(got.nPos, 9);
  EXPECT_EQ(got.nTrackPos, -1) << "the track position is never taken";
}

TEST_F(ScrollBarTest, ZeroCasesDrawAndHitTestWithoutFault) {
  // Empty range, page 0, page beyond the range: the bar keeps working.
  const struct {
    std::int32_t minimum, maximum;
    UINT page;
  } cases[] = {{0, -1, 10}, {0, 0, 0}, {0, 29, 0}, {0, 9, 40}, {7, 3, 0}};
  for (const auto& c : cases) {
    SetValues(c.minimum, c.maximum, c.page, 0);
    InvalidateRect(Bar(), nullptr, FALSE);
    // Paints now, so the drawing code runs with this case's values before the next case replaces
    // them.
    UpdateWindow(Bar());
    const RECT thumb = bar_->GetPartRect(SB_THUMBTRACK);
    EXPECT_GE(thumb.top, kCell);
    EXPECT_LE(thumb.bottom, kLength - kCell);
    EXPECT_EQ(bar_->HitTest(6, 2), SB_LINEUP);
    EXPECT_EQ(bar_->HitTest(6, kLength - 2), SB_LINEDOWN);
  }
}

TEST_F(ScrollBarTest, ThumbDragTracesThePositionsAndReportsTheRelease) {
  // The parent moves the position only on release. During the drag the thumb therefore has to
  // follow the bar's own track position.
  parent_->onScroll = [&](const ScrollNotice& notice) {
    if (notice.code == SB_THUMBPOSITION) SetPosition(notice.position);
  };
  // Row 58 is the middle of the thumb at 12 .. 104; the deltas below count from it.
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, 58));
  PressLeft();
  ASSERT_TRUE(PumpUntil([&] { return bar_->IsDragging(); }));
  EXPECT_EQ(GetCapture(), Bar());

  ScrollValues values;
  values.minimum = 0;
  values.maximum = 29;
  values.page = 10;
  // 10-pixel steps each move the position (20 steps over 184 pixels); then
  // far past the bottom, back past the top, and to 46 pixels down.
  const std::int32_t deltas[] = {10, 20, 30, 40, 50, 400, -100, 46};
  std::vector<std::int32_t> expected;
  for (std::int32_t delta : deltas) {
    // Each delta is measured from the press, not from the previous move: 46 pixels give 46 * 20 /
    // 184 = 5 even right after the cursor was past the top.
    expected.push_back(DragPosition(kLength, kCell, values, 0, delta));
    ASSERT_TRUE(MoveMouseOnto(Bar(), 6, 58 + delta));
    // Waiting after every move keeps Windows from merging several of them into one WM_MOUSEMOVE,
    // which would drop positions from the trace.
    ASSERT_TRUE(WaitForScrolls(expected.size())) << "no SB_THUMBTRACK for " << delta;
    if (delta == 400) {
      // The thumb is drawn pressed where the drag put it: 196 .. 288.
      EXPECT_EQ(Shown(6, 230), Cell(2, 2, 6, 5));
      EXPECT_EQ(Shown(6, 50), Cell(3, 0, 6, 0)) << "the track where the thumb was";
    }
  }
  // The literal list checks DragPosition as well; without it, the bar and the expectation could
  // share the same mistake.
  EXPECT_EQ(expected, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 20, 0, 5}));
  ReleaseLeft();
  ASSERT_TRUE(WaitForScrolls(expected.size() + 1));

  ASSERT_EQ(parent_->scrolls.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parent_->scrolls[i].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(parent_->scrolls[i].code, SB_THUMBTRACK);
    EXPECT_EQ(parent_->scrolls[i].position, expected[i]);
    EXPECT_EQ(parent_->scrolls[i].from, Bar());
  }
  EXPECT_EQ(parent_->scrolls.back().code, SB_THUMBPOSITION);
  EXPECT_EQ(parent_->scrolls.back().position, 5);
  EXPECT_FALSE(bar_->IsDragging());
  EXPECT_EQ(bar_->Values().trackPosition, -1);
  // The position is 5 because onScroll stored it when SB_THUMBPOSITION arrived.
  EXPECT_EQ(bar_->Values().position, 5);
  EXPECT_NE(GetCapture(), Bar());
}

TEST_F(ScrollBarTest, LosingTheCaptureEndsTheDrag) {
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, 58));
  PressLeft();
  ASSERT_TRUE(PumpUntil([&] { return bar_->IsDragging(); }));
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, 88));
  ASSERT_TRUE(WaitForScrolls(1));
  // Leaving the bar during the drag does not move the thumb.
  SendMessageW(Bar(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(ScrollCount(), 1u);
  EXPECT_TRUE(bar_->IsDragging());

  // Another window takes the mouse, as a menu or a message box would.
  SetCapture(parent_->Handle());
  // No pumping is needed: SetCapture sends WM_CAPTURECHANGED to the old holder before it returns,
  // so the drag has already ended.
  EXPECT_FALSE(bar_->IsDragging());
  ASSERT_EQ(ScrollCount(), 2u);
  EXPECT_EQ(parent_->scrolls[1].code, SB_THUMBPOSITION);
  // The drag ends with the last position tracked, 30 * 20 / 184 = 3, just as a release would
  // report it.
  EXPECT_EQ(parent_->scrolls[1].position, parent_->scrolls[0].position);
  EXPECT_EQ(bar_->Values().trackPosition, -1);
  ReleaseCapture();

  // Further moves and the release are no drag any more.
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, 158));
  ReleaseLeft();
  PumpFor(200);
  EXPECT_EQ(ScrollCount(), 2u);
}

TEST_F(ScrollBarTest, LosingTheCaptureStopsTheAutoRepeat) {
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, kLength - 4));
  PressLeft();
  ASSERT_TRUE(WaitForScrolls(1));
  SetCapture(parent_->Handle());
  ReleaseCapture();
  // The first repeat would come after 500 ms.
  PumpFor(900);
  EXPECT_EQ(ScrollCount(), 1u);
  // The arrow is drawn normal again.
  EXPECT_EQ(Shown(6, kLength - kCell + 6), Cell(1, 0, 6, 6));
}

TEST_F(ScrollBarTest, HoldingTheDownArrowRepeatsUntilThePositionIsTheMaximum) {
  // With page 1 the last reachable position is 5 - 1 + 1 = 5, the maximum itself. The press moves
  // 0 to 1 and four repeats reach 5, hence the five notices below.
  SetValues(0, 5, 1, 0);
  // The parent does the moving, as a scrolling window would; the repeat can only reach its end
  // because the position advances here.
  parent_->onScroll = [&](const ScrollNotice& notice) {
    if (notice.code == SB_LINEDOWN) SetPosition(bar_->Values().position + 1);
  };
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, kLength - 4));
  PressLeft();
  ASSERT_TRUE(WaitForScrolls(1));
  EXPECT_EQ(Shown(6, kLength - kCell + 6), Cell(1, 2, 6, 6)) << "the arrow is drawn pressed";
  ASSERT_TRUE(PumpUntil([&] { return bar_->Values().position == 5; }));
  PumpFor(400);  // room for repeats that must not come
  ReleaseLeft();
  PumpFor(50);

  ASSERT_EQ(ScrollCount(), 5u) << "one at the press, then one per repeat until the maximum";
  for (const ScrollNotice& notice : parent_->scrolls) EXPECT_EQ(notice.code, SB_LINEDOWN);
  const auto& trace = parent_->scrolls;
  // The limit is below 500 because GetTickCount advances in coarse steps. The unsigned difference
  // stays right when the counter wraps.
  EXPECT_GE(trace[1].tick - trace[0].tick, 450u) << "the first repeat waits 500 ms";
  // Counted from the first repeat: a timer message that comes late on a busy
  // machine is followed by one that comes early, but repeats every 100 ms
  // never add up to less than that.
  for (size_t i = 2; i < trace.size(); ++i) {
    // Allows 80 ms for each repeat: the last one, i = 4, must come at least 240 ms after the
    // first, where 300 is nominal.
    EXPECT_GE(trace[i].tick - trace[1].tick, 80u * (i - 1)) << "then every 100 ms (repeat " << i << ")";
  }
  EXPECT_EQ(Shown(6, kLength - kCell + 6), Cell(1, 0, 6, 6)) << "released: drawn normal";
}

TEST_F(ScrollBarTest, HoldingTheUpArrowAtTheMinimumStopsAtTheFirstRepeat) {
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, 4));
  PressLeft();
  ASSERT_TRUE(WaitForScrolls(1));
  // SetUp left the position at the minimum. The press is still reported, and 900 ms is long enough
  // for a first repeat at 500 ms and several after it to show up.
  PumpFor(900);
  ReleaseLeft();
  PumpFor(50);
  ASSERT_EQ(ScrollCount(), 1u);
  EXPECT_EQ(parent_->scrolls[0].code, SB_LINEUP);
}

TEST_F(ScrollBarTest, HoldingTheTrackPagesUntilTheThumbReachesTheCursor) {
  parent_->onScroll = [&](const ScrollNotice& notice) {
    const std::int32_t position = bar_->Values().position;
    // 20 is the last position, 29 - 10 + 1. At position 10 the thumb covers 104 .. 196, still
    // above the cursor at 250, so one more page is due.
    if (notice.code == SB_PAGEDOWN) SetPosition(std::min(position + 10, 20));
  };
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, 250));
  PressLeft();
  // Position 0 -> 10 at the press, 10 -> 20 at the first repeat; the thumb
  // (196 .. 288) then lies under the cursor and the repeat stops.
  ASSERT_TRUE(PumpUntil([&] { return bar_->Values().position == 20; }));
  PumpFor(500);
  ReleaseLeft();
  PumpFor(50);
  ASSERT_EQ(ScrollCount(), 2u);
  EXPECT_EQ(parent_->scrolls[0].code, SB_PAGEDOWN);
  EXPECT_EQ(parent_->scrolls[1].code, SB_PAGEDOWN);
}

TEST_F(ScrollBarTest, TheMouseOverAnArrowMakesItHotUntilItLeaves) {
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, kLength - 6));
  // Polls the picture, because the hot state appears only after the mouse message and the repaint
  // have been handled.
  ASSERT_TRUE(PumpUntil([&] { return Shown(6, kLength - kCell + 6) == Cell(1, 1, 6, 6); }, 3000));
  ASSERT_TRUE(MoveMouseOnto(parent_->Handle(), 200, 360));
  EXPECT_TRUE(PumpUntil([&] { return Shown(6, kLength - kCell + 6) == Cell(1, 0, 6, 6); }, 5000))
      << "normal again once the mouse left the bar";
  EXPECT_EQ(ScrollCount(), 0u);
}

TEST_F(ScrollBarTest, ADoubleClickActsOnlyOnce) {
  ASSERT_TRUE(MoveMouseOnto(Bar(), 6, kLength - 4));
  DoubleClickLeft();
  ASSERT_TRUE(WaitForScrolls(1));
  // Longer than the 500 ms before a first repeat, so a timer left running by either press would
  // add a notice.
  PumpFor(700);
  EXPECT_EQ(ScrollCount(), 1u) << "the second press arrives as WM_LBUTTONDBLCLK, which does nothing";
  // Sent straight to the bar at row 150, on the track below the thumb, where an ordinary press
  // would page.
  EXPECT_EQ(SendMessageW(Bar(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(6, 150)), 1);
  EXPECT_EQ(ScrollCount(), 1u);
}

TEST_F(ScrollBarTest, AHorizontalBarIsOneCellHighAndNotifiesWithHScroll) {
  // A local bar, so it is destroyed at the end of the test body, while the parent and the skin it
  // uses still exist.
  SkScrollBar horizontal;
  ASSERT_TRUE(horizontal.Create(WS_CHILD | WS_VISIBLE, {40, 340, 200, 360}, parent_->Handle(), 78));
  horizontal.SetSkin(skin_);
  RECT rect = {};
  GetClientRect(horizontal.Handle(), &rect);
  EXPECT_EQ(rect.right, 160);
  EXPECT_EQ(rect.bottom, kCell);
  UpdateWindow(horizontal.Handle());
  const Picture shown = CaptureWindowSurface(horizontal.Handle());
  ASSERT_EQ(shown.height, kCell);
  EXPECT_EQ(shown.At(6, 6), Cell(4, 0, 6, 6)) << "left arrow";
  // The right arrow's cell starts at 160 - 12 = 148, so column 154 shows the cell's column 6.
  EXPECT_EQ(shown.At(160 - 6, 6), Cell(5, 0, 6, 6)) << "right arrow";
  ASSERT_TRUE(MoveMouseOnto(horizontal.Handle(), 160 - 4, 6));
  PressLeft();
  ASSERT_TRUE(WaitForScrolls(1));
  ReleaseLeft();
  PumpFor(50);
  EXPECT_EQ(parent_->scrolls[0].message, static_cast<UINT>(WM_HSCROLL));
  // SB_LINEDOWN and SB_LINERIGHT have the same value; the message tells the direction.
  EXPECT_EQ(parent_->scrolls[0].code, SB_LINEDOWN);
  EXPECT_EQ(parent_->scrolls[0].from, horizontal.Handle());
}

}  // namespace
