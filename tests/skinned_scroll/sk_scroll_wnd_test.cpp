// The skinned scroll frame around a real tree control in a plain parent
// window: the wrapping, the bars following the tree, the tree scrolled by
// the skinned bars with real input, the tree's notifications reaching the
// parent, and every way the frame is torn down.
#include "sk_scroll_wnd.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "player_input.h"
#include "message_pump.h"
#include "recording_parent.h"
#include "screen_capture.h"
#include "scroll_clip_window.h"
#include "window_pictures.h"

namespace {

// Bar thickness and also the edge of one square skin cell: 108 pixels of skin width / 9 gives 12.
// The layout checks and the skin pixel checks both rest on it.
constexpr std::int32_t kCell = 12;
constexpr std::int32_t kTreeId = 1234;
constexpr std::int32_t kTreeWidth = 165;
constexpr std::int32_t kTreeHeight = 300;

std::wstring TextOf(HWND window) {
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

// Window rectangle of `window` in client coordinates of `reference`. The origin is the reference's
// client area, so a border on the reference does not count towards the result.
RECT RectIn(HWND window, HWND reference) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  // A RECT is two consecutive POINTs, hence the count of 2; a null source window means screen
  // coordinates.
  MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// GetObjectType returns 0 for a deleted handle, which lets a test see whether the frame released
// its skin.
bool IsBitmapAlive(HBITMAP bitmap) { return GetObjectType(bitmap) == OBJ_BITMAP; }

// Reads the tree's own scroll state, the reference the skinned bar is compared with. The structure
// starts zeroed, so a tree without that bar reads as all zeros.
SCROLLINFO TreeScroll(HWND tree, int bar = SB_VERT) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(tree, bar, &info);
  return info;
}

// Each test gets a fresh parent window and builds its tree in it with MakeTree, fills it with
// AddRows and hands it to Wrap. The order matters: rows added before Wrap test a populated tree,
// rows added afterwards test how the bars react.
class ScrollFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree view class must be registered before MakeTree can create a window of it.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    parent_ = std::make_unique<RecordingParent>(340, 60, 240, 380);
    MoveAway();
  }

  void TearDown() override {
    // A failed ASSERT leaves the test body at once, possibly with the button still held. The input
    // is real, so it has to be let go here, while the windows that receive it still exist.
    ReleaseLeft();
    PumpFor(20);
    parent_.reset();
  }

  HWND MakeTree(DWORD extraStyle = 0, DWORD exStyle = 0) {
    // For a child window the menu argument carries the control id, which the frame is later
    // expected to take over.
    return CreateWindowExW(exStyle, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_SHOWSELALWAYS | extraStyle, 20, 20,
                           kTreeWidth, kTreeHeight, parent_->Handle(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), GetModuleHandleW(nullptr), nullptr);
  }

  // Rows whose text the parent gives on demand (TVN_GETDISPINFOW).
  static HTREEITEM AddRows(HWND tree, int count, int first = 0) {
    // Stays null when count is 0.
    HTREEITEM last = nullptr;
    for (int i = first; i < first + count; ++i) {
      TVINSERTSTRUCTW insert = {};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_PARAM;
      // The tree stores no text for these rows and asks its parent each time it needs one. Drawing
      // them therefore exercises the notification path through the clip window and the frame.
      insert.item.pszText = LPSTR_TEXTCALLBACKW;
      // The row number comes back to the parent in the request and tells it which text to give: 3
      // is answered with "row 3".
      insert.item.lParam = i;
      last = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    return last;
  }

  // A row far wider than the tree, so the tree scrolls sideways too.
  static void AddWideRow(HWND tree) {
    TVINSERTSTRUCTW insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    // A writable array, because pszText is not const. It may be local, since the tree copies a
    // text given at insertion.
    wchar_t wide[] = L"A server name far wider than the tree that shows it";
    insert.item.pszText = wide;
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
  }

  // Wraps the tree and waits until the frame has laid out its clip window.
  SkScrollWnd* Wrap(HWND tree) {
    // Kept in the fixture so that tests can read its pixels and check after teardown that it is
    // gone. The frame takes ownership in SkinWndScroll.
    skin_ = LoadScrollSkin();
    EXPECT_NE(skin_, nullptr);
    // Nobody deletes this object here: it frees itself when its windows go. The returned pointer
    // is therefore valid only until then, and tests copy the window handles they need before
    // destroying anything.
    auto* frame = new SkScrollWnd;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_TRUE(SkinWndScroll(skin_, frame, tree));
    PumpFor(50);
    return frame;
  }

  // Parks the pointer at (230, 370), outside the tree's area of 20..185 by 20..320, so that a
  // position left by an earlier test does not hover over a bar.
  void MoveAway() {
    MoveMouseTo(OnScreen(parent_->Handle(), 230, 370));
    PumpFor(20);
  }


  std::unique_ptr<RecordingParent> parent_;
  // Not owned by the fixture once Wrap has run, so TearDown does not delete it.
  HBITMAP skin_ = nullptr;
};

TEST_F(ScrollFrameTest, APopulatedTreeMovesIntoTheFrameAndGetsItsSkinnedBar) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  SkScrollWnd* frame = Wrap(tree);
  HWND frameWindow = frame->Handle();
  ASSERT_NE(frameWindow, nullptr);
  HWND clip = frame->ClipWindow();

  // The hierarchy: parent -> frame -> "LIMIT" -> tree.
  EXPECT_EQ(GetParent(frameWindow), parent_->Handle());
  EXPECT_EQ(TextOf(frameWindow), L"SkinScrollBarFrame");
  EXPECT_EQ(GetDlgCtrlID(frameWindow), kTreeId) << "the frame takes the tree's control id";
  // The frame must stand exactly where MakeTree put the tree: 20..185 across and 20..320 down.
  const RECT frameRect = RectIn(frameWindow, parent_->Handle());
  EXPECT_EQ(frameRect.left, 20);
  EXPECT_EQ(frameRect.top, 20);
  EXPECT_EQ(frameRect.right, 20 + kTreeWidth);
  EXPECT_EQ(frameRect.bottom, 20 + kTreeHeight);
  EXPECT_EQ(GetParent(clip), frameWindow);
  EXPECT_EQ(TextOf(clip), L"LIMIT");
  EXPECT_EQ(GetDlgCtrlID(clip), SkScrollWnd::kClipWindowId);
  EXPECT_EQ(GetParent(tree), clip);
  EXPECT_EQ(GetDlgCtrlID(frame->VerticalBar().Handle()), SkScrollWnd::kVerticalBarId);
  EXPECT_EQ(GetDlgCtrlID(frame->HorizontalBar().Handle()), SkScrollWnd::kHorizontalBarId);
  EXPECT_EQ(frame->Thickness(), kCell) << "the skin's width / 9";

  // Pointer-sized window data: the frame and the hook procedure, whose
  // address lies above 4 GiB in an x64 program, come back whole.
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(frame));
  // The W call matters: for a procedure set through the ANSI functions the system would return a
  // special handle in place of the address.
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SkScrollWnd::HookWndProc));

  // The tree was moved at its own size: only the frame change makes the
  // system lay out its non-client area, where the bars are placed.
  const HWND vertical = frame->VerticalBar().Handle();
  ASSERT_TRUE(IsWindowVisible(vertical));
  EXPECT_FALSE(IsWindowVisible(frame->HorizontalBar().Handle()));
  const RECT barRect = RectIn(vertical, frameWindow);
  // 165 - 12 = 153, so the bar covers columns 153 to 164 over the full height, as there is no
  // horizontal bar to make room for.
  EXPECT_EQ(barRect.left, kTreeWidth - kCell);
  EXPECT_EQ(barRect.right, kTreeWidth);
  EXPECT_EQ(barRect.top, 0);
  EXPECT_EQ(barRect.bottom, kTreeHeight);
  const RECT clipRect = RectIn(clip, frameWindow);
  EXPECT_EQ(clipRect.right, kTreeWidth - kCell) << "the clip window cuts off the tree's own bar";
  EXPECT_EQ(clipRect.bottom, kTreeHeight);
  RECT treeClient = {};
  GetClientRect(tree, &treeClient);
  // The tree window keeps the frame's full width of 165, so a client width of 153 means that its
  // own bar takes 12 pixels, the skinned thickness, whatever width the system uses for scroll
  // bars.
  EXPECT_EQ(treeClient.right, kTreeWidth - kCell) << "the tree's client area reaches the skinned bar";
  EXPECT_EQ(frame->SizeBox(), 0);

  // The skinned bar shows the tree's scroll state.
  ASSERT_TRUE(PumpUntil([&] {
    const SCROLLINFO own = TreeScroll(tree);
    const ScrollValues& shown = frame->VerticalBar().Values();
    return own.nMax == shown.maximum && own.nPage == shown.page && own.nPos == shown.position;
  }));
  // Two empty ranges would also have agreed above; this makes sure that there was something to
  // show.
  EXPECT_GT(frame->VerticalBar().Values().maximum, 0);
  EXPECT_TRUE(IsWindowEnabled(vertical));
}

TEST_F(ScrollFrameTest, ATreeWithoutRowsHasNoBarsAndGetsOneAsItGrows) {
  HWND tree = MakeTree(WS_BORDER);
  SkScrollWnd* frame = Wrap(tree);
  HWND frameWindow = frame->Handle();
  // The border moved to the frame.
  EXPECT_FALSE(GetWindowLongPtrW(tree, GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(GetWindowLongPtrW(frameWindow, GWL_STYLE) & WS_BORDER);
  RECT frameClient = {};
  GetClientRect(frameWindow, &frameClient);
  // With a border of one pixel the client width is 165 - 2 = 163. The clip window and bars are
  // laid out inside this area, not inside the outer size.
  EXPECT_EQ(frameClient.right, kTreeWidth - 2 * GetSystemMetrics(SM_CXBORDER));

  EXPECT_FALSE(IsWindowVisible(frame->VerticalBar().Handle()));
  EXPECT_FALSE(IsWindowVisible(frame->HorizontalBar().Handle()));
  EXPECT_EQ(frame->SizeBox(), 0);
  const RECT clipRect = RectIn(frame->ClipWindow(), frameWindow);
  EXPECT_EQ(clipRect.right, frameClient.right) << "the clip window covers the whole frame";
  EXPECT_EQ(clipRect.bottom, frameClient.bottom);

  AddRows(tree, 40);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(frame->VerticalBar().Handle()) != FALSE; }))
      << "the tree's own bar appeared: so does the skinned one";
  // With the one-pixel border the clip window shrinks from 163 to 163 - 12 = 151 to make room for
  // the bar.
  ASSERT_TRUE(PumpUntil([&] { return RectIn(frame->ClipWindow(), frameWindow).right == frameClient.right - kCell; }));
  ASSERT_TRUE(PumpUntil([&] {
    const SCROLLINFO own = TreeScroll(tree);
    return own.nMax == frame->VerticalBar().Values().maximum && own.nPage == frame->VerticalBar().Values().page;
  })) << "the bar follows the grown tree";
}

TEST_F(ScrollFrameTest, TheSkinnedBarScrollsTheTree) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  SkScrollWnd* frame = Wrap(tree);
  HWND vertical = frame->VerticalBar().Handle();
  // Input may start only when the bar knows the tree's range; before that its thumb and arrows
  // would act on old values.
  ASSERT_TRUE(PumpUntil([&] { return frame->VerticalBar().Values().maximum == TreeScroll(tree).nMax; }));
  const HTREEITEM firstRow = TreeView_GetRoot(tree);
  const HTREEITEM secondRow = TreeView_GetNextSibling(tree, firstRow);

  // One click on the down arrow: the tree moves one row, the bar follows.
  ASSERT_TRUE(MoveMouseOnto(vertical, 6, kTreeHeight - 4));
  PressLeft();
  ASSERT_TRUE(PumpUntil([&] { return TreeScroll(tree).nPos == 1; }));
  ReleaseLeft();
  // The release is handled through the message queue. Once the capture is gone the bar has
  // finished the click, and its position can be read.
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));
  EXPECT_EQ(TreeView_GetFirstVisible(tree), secondRow);
  EXPECT_EQ(frame->VerticalBar().Values().position, 1);

  // A thumb drag: the tree follows the drag, and the release reads the
  // tree's position back into the bar.
  const RECT thumb = frame->VerticalBar().GetPartRect(SB_THUMBTRACK);
  const std::int32_t grip = (thumb.top + thumb.bottom) / 2;
  ASSERT_TRUE(MoveMouseOnto(vertical, 6, grip));
  PressLeft();
  // The drag must have begun before the pointer moves, or the 60 pixels would not count as
  // dragging.
  ASSERT_TRUE(PumpUntil([&] { return frame->VerticalBar().IsDragging(); }));
  ASSERT_TRUE(MoveMouseOnto(vertical, 6, grip + 60));
  ASSERT_TRUE(PumpUntil([&] { return TreeScroll(tree).nPos > 1; })) << "the tree follows SB_THUMBTRACK";
  // Has to be read while the button is down: the release resets trackPosition to -1, as checked at
  // the end.
  const std::int32_t tracked = frame->VerticalBar().Values().trackPosition;
  EXPECT_EQ(TreeScroll(tree).nPos, tracked);
  ReleaseLeft();
  ASSERT_TRUE(PumpUntil([&] { return !frame->VerticalBar().IsDragging(); }));
  EXPECT_EQ(frame->VerticalBar().Values().position, TreeScroll(tree).nPos);
  EXPECT_EQ(frame->VerticalBar().Values().position, tracked);
  EXPECT_EQ(frame->VerticalBar().Values().trackPosition, -1);
}

TEST_F(ScrollFrameTest, ATreeThatScrollsByItselfBringsItsBarUpToDate) {
  HWND tree = MakeTree();
  const HTREEITEM lastRow = AddRows(tree, 40);
  SkScrollWnd* frame = Wrap(tree);
  // This scrolls the tree without going through the skinned bar, so the bar has to notice the
  // change by itself. SendMessage returns after the scroll, which is why the new position can be
  // checked at once.
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(lastRow));
  ASSERT_GT(TreeScroll(tree).nPos, 0);
  EXPECT_TRUE(PumpUntil([&] { return frame->VerticalBar().Values().position == TreeScroll(tree).nPos; }, 3000))
      << "at the next background erase or within the 500 ms timer";
}

TEST_F(ScrollFrameTest, AResizedFrameLaysOutItsBarsAgain) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  SkScrollWnd* frame = Wrap(tree);
  HWND frameWindow = frame->Handle();
  MoveWindow(frameWindow, 30, 30, 190, 250, TRUE);
  // The expected clip width is 190 - 12 = 178, which is also where the bar has to start.
  ASSERT_TRUE(PumpUntil([&] { return RectIn(frame->ClipWindow(), frameWindow).right == 190 - kCell; }));
  const RECT barRect = RectIn(frame->VerticalBar().Handle(), frameWindow);
  EXPECT_EQ(barRect.left, 190 - kCell);
  EXPECT_EQ(barRect.bottom, 250);
  RECT treeRect = {};
  GetWindowRect(tree, &treeRect);
  EXPECT_EQ(treeRect.right - treeRect.left, 190) << "the tree takes the frame's new size";
  EXPECT_EQ(treeRect.bottom - treeRect.top, 250);
}

TEST_F(ScrollFrameTest, BothBarsShowTheSizeBoxCellAtTheBottomRight) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  AddWideRow(tree);
  SkScrollWnd* frame = Wrap(tree);
  HWND frameWindow = frame->Handle();
  // SizeBox reads 0 while at most one bar shows and 2 when both do.
  ASSERT_TRUE(PumpUntil([&] { return frame->SizeBox() == 2 && IsWindowVisible(frame->HorizontalBar().Handle()); }));
  ASSERT_TRUE(PumpUntil([&] { return RectIn(frame->ClipWindow(), frameWindow).bottom == kTreeHeight - kCell; }));
  const RECT horizontal = RectIn(frame->HorizontalBar().Handle(), frameWindow);
  EXPECT_EQ(horizontal.left, 0);
  EXPECT_EQ(horizontal.top, kTreeHeight - kCell);
  // Both bars stop 12 pixels short of the corner, at 153 across and 288 down, and leave a free
  // cell of 12 by 12 for the size box.
  EXPECT_EQ(horizontal.right, kTreeWidth - kCell);
  const RECT vertical = RectIn(frame->VerticalBar().Handle(), frameWindow);
  EXPECT_EQ(vertical.bottom, kTreeHeight - kCell);

  // Erases and paints the frame now, so that the surface read below holds the size box and not
  // what was there before.
  InvalidateRect(frameWindow, nullptr, TRUE);
  UpdateWindow(frameWindow);
  const Picture skin = ReadBitmap(skin_);
  const Picture shown = CaptureWindowSurface(frameWindow);
  ASSERT_EQ(shown.width, kTreeWidth);
  // Steps of 3 take 4 by 4 samples from the cell. The first compares the frame's pixel (153, 288)
  // with the skin's (96, 0), since the size box is the ninth cell of the skin's top row.
  for (std::int32_t y = 0; y < kCell; y += 3) {
    for (std::int32_t x = 0; x < kCell; x += 3) {
      EXPECT_EQ(shown.At(kTreeWidth - kCell + x, kTreeHeight - kCell + y), skin.At(8 * kCell + x, y))
          << "size box at " << x << "," << y;
    }
  }
}

TEST_F(ScrollFrameTest, TheTreesNotificationsReachTheParent) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  Wrap(tree);
  UpdateWindow(parent_->Handle());
  EXPECT_GT(parent_->Count(WM_NOTIFY, TVN_GETDISPINFOW), 0) << "the rows' texts are asked for";

  // A click on the third row, as a player makes it.
  RECT row = {};
  HTREEITEM third = TreeView_GetNextSibling(tree, TreeView_GetNextSibling(tree, TreeView_GetRoot(tree)));
  // TRUE asks for the rectangle of the text alone, so its middle is a point on the row's label.
  ASSERT_TRUE(TreeView_GetItemRect(tree, third, &row, TRUE));
  ASSERT_TRUE(MoveMouseOnto(tree, (row.left + row.right) / 2, (row.top + row.bottom) / 2));
  // No wait stands between press and release: a tree view handles the button press in a loop of
  // its own that runs until the release or a drag.
  PressLeft();
  ReleaseLeft();
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(WM_NOTIFY, NM_CLICK) > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(WM_NOTIFY, TVN_SELCHANGEDW) > 0; }));
  EXPECT_EQ(TreeView_GetSelection(tree), third);
  for (const ChildNotice& notice : parent_->notices) {
    EXPECT_EQ(notice.from, tree) << "each notification names the tree itself, for reflection";
  }
}

TEST_F(ScrollFrameTest, TheClipWindowPassesControlNotificationsToItsParent) {
  // "LIMIT" on its own in a plain parent window.
  HWND clip = CreateScrollClipWindow(parent_->Handle(), 20000);
  ASSERT_NE(clip, nullptr);
  MoveWindow(clip, 10, 10, 100, 100, TRUE);
  // Created hidden, so that it asks for no drawing until it is shown further down.
  HWND control = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_OWNERDRAW, 0, 0, 10, 10, clip, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  // A stock object needs no deletion, and its handle is not null, so the answer can be told from a
  // missing one.
  parent_->ctlColorBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  // A value other than 0, which default handling would return, proves that the parent's own result
  // comes back through the clip window.
  parent_->notifyResult = 7;

  NMHDR click = {control, 1, static_cast<UINT>(NM_CLICK)};
  EXPECT_EQ(SendMessageW(clip, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&click)), 7);
  NMHDR doubleClick = {control, 1, static_cast<UINT>(NM_DBLCLK)};
  EXPECT_EQ(SendMessageW(clip, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&doubleClick)), 7);
  NMTREEVIEWW selection = {};
  selection.hdr = {control, 1, static_cast<UINT>(TVN_SELCHANGEDW)};
  EXPECT_EQ(SendMessageW(clip, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&selection)), 7);
  wchar_t text[16] = {};
  NMTVDISPINFOW display = {};
  display.hdr = {control, 1, static_cast<UINT>(TVN_GETDISPINFOW)};
  display.item.mask = TVIF_TEXT;
  display.item.pszText = text;
  display.item.cchTextMax = 16;
  display.item.lParam = 3;
  // The message stays within one thread, so the parent gets the same structure and writes straight
  // into `text`. The lParam of 3 selects the row text.
  SendMessageW(clip, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&display));
  EXPECT_STREQ(text, L"row 3") << "the parent's answer lands in the control's buffer";
  HDC dc = GetDC(control);
  for (UINT message : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLOREDIT}) {
    EXPECT_EQ(SendMessageW(clip, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)),
              reinterpret_cast<LRESULT>(parent_->ctlColorBrush));
  }
  ReleaseDC(control, dc);
  // The owner-drawn button draws itself through its parent, "LIMIT".
  ShowWindow(control, SW_SHOW);
  UpdateWindow(control);
  EXPECT_GT(parent_->Count(WM_DRAWITEM), 0);

  for (const ChildNotice& notice : parent_->notices) EXPECT_EQ(notice.from, control);
  // Exactly one of each: a message passed on twice would fail here just like a lost one.
  EXPECT_EQ(parent_->Count(WM_NOTIFY, static_cast<UINT>(NM_CLICK)), 1);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, static_cast<UINT>(NM_DBLCLK)), 1);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, static_cast<UINT>(TVN_SELCHANGEDW)), 1);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, static_cast<UINT>(TVN_GETDISPINFOW)), 1);
  EXPECT_EQ(parent_->Count(WM_CTLCOLORSTATIC), 1);
}

TEST_F(ScrollFrameTest, NotificationsSentToTheClipWindowInTheFrameReachTheDialog) {
  HWND tree = MakeTree();
  SkScrollWnd* frame = Wrap(tree);
  parent_->notifyResult = 5;
  NMHDR doubleClick = {tree, kTreeId, static_cast<UINT>(NM_DBLCLK)};
  // The answer has to travel back from the parent through both the frame and the clip window.
  EXPECT_EQ(SendMessageW(frame->ClipWindow(), WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&doubleClick)), 5);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, static_cast<UINT>(NM_DBLCLK)), 1);
}

TEST_F(ScrollFrameTest, DestroyingTheTreeTakesTheFrameOnce) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  SkScrollWnd* frame = Wrap(tree);
  // The handles are copied now because the frame object no longer exists after
  // DestroyWindow(tree).
  HWND frameWindow = frame->Handle();
  HWND clip = frame->ClipWindow();
  ASSERT_TRUE(IsBitmapAlive(skin_));
  // Destruction is synchronous, so the checks below need no pumping. The innermost window goes
  // first here, and the frame has to follow it.
  DestroyWindow(tree);
  EXPECT_FALSE(IsWindow(tree));
  EXPECT_FALSE(IsWindow(frameWindow));
  EXPECT_FALSE(IsWindow(clip));
  EXPECT_FALSE(IsBitmapAlive(skin_)) << "the frame freed itself and its skin";
  EXPECT_TRUE(IsWindow(parent_->Handle()));
  // 600 ms outlasts a full period of the frame's 500 ms timer.
  PumpFor(600);  // a late timer or layout message finds nothing
}

TEST_F(ScrollFrameTest, DestroyingTheParentTakesFrameAndTreeOnce) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  SkScrollWnd* frame = Wrap(tree);
  HWND frameWindow = frame->Handle();
  // Here the system destroys the hierarchy from the outside in, the opposite direction to
  // destroying the tree; the skin must still be released.
  parent_->Destroy();
  EXPECT_FALSE(IsWindow(tree));
  EXPECT_FALSE(IsWindow(frameWindow));
  EXPECT_FALSE(IsBitmapAlive(skin_));
  PumpFor(600);
}

TEST_F(ScrollFrameTest, DestroyingTheFrameTakesTheTreeOnce) {
  HWND tree = MakeTree();
  SkScrollWnd* frame = Wrap(tree);
  // Starts in the middle of the hierarchy. The frame pointer must not be used after this call.
  DestroyWindow(frame->Handle());
  EXPECT_FALSE(IsWindow(tree));
  EXPECT_FALSE(IsBitmapAlive(skin_));
  PumpFor(600);
}

TEST_F(ScrollFrameTest, UnskinningGivesTheTreeBackInTheFramesPlace) {
  HWND tree = MakeTree();
  AddRows(tree, 40);
  SkScrollWnd* frame = Wrap(tree);
  HWND frameWindow = frame->Handle();
  const WNDPROC hook = &SkScrollWnd::HookWndProc;
  EXPECT_TRUE(UnskinWndScroll(tree));
  EXPECT_FALSE(IsWindow(frameWindow));
  EXPECT_FALSE(IsBitmapAlive(skin_));
  EXPECT_EQ(GetParent(tree), parent_->Handle());
  // Both the window procedure and the user data have to be restored, since the frame object they
  // led to is gone.
  EXPECT_NE(GetWindowLongPtrW(tree, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(hook));
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_USERDATA), 0);
  const RECT place = RectIn(tree, parent_->Handle());
  EXPECT_EQ(place.left, 20);
  EXPECT_EQ(place.top, 20);
  EXPECT_EQ(place.right, 20 + kTreeWidth);
  EXPECT_TRUE(UnskinWndScroll(tree)) << "a second undo finds nothing to do";
  // The tree still works on its own.
  SendMessageW(tree, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TreeScroll(tree).nPos, 1);
  DestroyWindow(tree);
}

// The window class whose creation the hook below refuses.
const wchar_t* g_refusedClass = nullptr;
// A CBT hook sees each window before its creation completes; returning 1 makes CreateWindowEx fail
// with null. The class name can already be read from the new handle. With g_refusedClass null,
// nothing is refused.
LRESULT CALLBACK RefuseOneClass(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    wchar_t name[64] = {};
    GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
    if (g_refusedClass != nullptr && lstrcmpW(name, g_refusedClass) == 0) return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A wrapping that fails at any of its windows (the frame, "LIMIT", a bar)
// gives up and leaves the tree as it was: in its parent, in its place, with
// the border and edge it had, working on its own.
TEST_F(ScrollFrameTest, AFailedWrappingLeavesTheTreeAsItWas) {
  for (const wchar_t* refused : {L"BrevanixSkinScrollFrame", L"BrevanixScrollClip", L"BrevanixSkScrollBar"}) {
    // Copies the wide characters one by one into a narrow string, which is enough for these plain
    // ASCII class names.
    SCOPED_TRACE(std::string(refused, refused + lstrlenW(refused)));
    HWND tree = MakeTree(WS_BORDER, WS_EX_CLIENTEDGE);
    AddRows(tree, 40);
    // Taken before the wrapping, as it moves the border to the frame and the tree to another
    // parent; each value must be back afterwards.
    const LONG_PTR style = GetWindowLongPtrW(tree, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(tree, GWL_EXSTYLE);
    const RECT place = RectIn(tree, parent_->Handle());
    RECT client = {};
    GetClientRect(tree, &client);

    g_refusedClass = refused;
    // Installed after MakeTree and only for this thread. A hook on the own thread with its
    // procedure in this process needs no module handle.
    HHOOK hook = SetWindowsHookExW(WH_CBT, &RefuseOneClass, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    HBITMAP skin = LoadScrollSkin();
    const bool wrapped = SkinWndScroll(skin, new SkScrollWnd, tree);
    // Removed before any check, so that a failing one cannot leave the hook in force for later
    // tests.
    UnhookWindowsHookEx(hook);
    g_refusedClass = nullptr;

    EXPECT_FALSE(wrapped);
    EXPECT_FALSE(IsBitmapAlive(skin)) << "the frame freed the skin";
    EXPECT_EQ(GetParent(tree), parent_->Handle());
    EXPECT_EQ(GetWindowLongPtrW(tree, GWL_STYLE), style);
    EXPECT_EQ(GetWindowLongPtrW(tree, GWL_EXSTYLE), exStyle);
    const RECT after = RectIn(tree, parent_->Handle());
    EXPECT_TRUE(EqualRect(&after, &place));
    RECT clientAfter = {};
    GetClientRect(tree, &clientAfter);
    EXPECT_TRUE(EqualRect(&clientAfter, &client)) << "the frame change was applied: border and edge drawn again";
    EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_USERDATA), 0);
    SendMessageW(tree, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(TreeScroll(tree).nPos, 1);
    // The next round creates its tree at the same place in the same parent.
    DestroyWindow(tree);
  }
}

TEST_F(ScrollFrameTest, Screenshot) {
  HWND tree = MakeTree(WS_BORDER);
  // Colours near the launcher's dark window, for people looking at it.
  SendMessageW(tree, TVM_SETBKCOLOR, 0, RGB(16, 22, 38));
  SendMessageW(tree, TVM_SETTEXTCOLOR, 0, RGB(230, 220, 190));
  AddRows(tree, 40);
  AddWideRow(tree);
  SkScrollWnd* frame = Wrap(tree);
  ASSERT_TRUE(PumpUntil([&] { return frame->SizeBox() == 2; }));
  // The scroll code goes in the low word and the target row, 8, in the high word. The skinned bar
  // is not involved and catches up by itself, hence the longer wait.
  SendMessageW(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 8), 0);
  ASSERT_TRUE(PumpUntil([&] { return frame->VerticalBar().Values().position == 8; }, 3000));
  RedrawWindow(parent_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const Picture skin = ReadBitmap(skin_);
  const RECT bar = RectIn(frame->VerticalBar().Handle(), parent_->Handle());
  // The middle of the skin's first 12 pixel cell. This colour serves as the mark that the bar has
  // been drawn.
  const COLORREF upArrow = skin.At(6, 6);
  EXPECT_EQ(CaptureWindowSurface(parent_->Handle()).At(bar.left + 6, bar.top + 6), upArrow);

  // The screenshot, taken while the windows are shown (they live on until
  // the test ends), once the screen shows the bar.
  Picture shown;
  EXPECT_TRUE(PumpUntil([&] {
    shown = CaptureWindowOnScreen(parent_->Handle());
    // The width is tested first, so that an empty or too narrow capture is not read outside its
    // pixels.
    return shown.width > bar.left + 6 && shown.At(bar.left + 6, bar.top + 6) == upArrow;
  }, 5000));
  // An empty result means that no picture was saved.
  EXPECT_FALSE(SaveScreenshotPng(shown, L"skinned_scroll_frame.png").empty());
}

}  // namespace
