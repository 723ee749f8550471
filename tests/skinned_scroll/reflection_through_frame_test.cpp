// The class library's reflection through the scroll frame: a tree object of
// the class library, wrapped in the frame, still gets its own notifications
// back from the dialog, with "LIMIT" and the frame in between.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwchar>

#include "classlib/tree_control.h"
#include "classlib/window.h"
#include "message_pump.h"
#include "player_input.h"
#include "recording_parent.h"
#include "sk_scroll_wnd.h"
#include "window_pictures.h"

namespace {

// Counts the notifications that come back to it and gives the rows' texts.
class CountingTree : public classlib::TreeControl {
 public:
  int clicks = 0;
  int doubleClicks = 0;
  int selections = 0;
  int texts = 0;
  int colours = 0;

 protected:
  bool OnReflectedMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (message == WM_CTLCOLORSTATIC) {
      ++colours;
      *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    }
    if (message != WM_NOTIFY) return false;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    *result = 0;
    switch (header->code) {
      case NM_CLICK: ++clicks; return true;
      case NM_DBLCLK: ++doubleClicks; return true;
      case TVN_SELCHANGEDW: ++selections; return true;
      case TVN_GETDISPINFOW: {
        ++texts;
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
        if (info->item.mask & TVIF_TEXT) {
          std::swprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), L"server %d",
                        static_cast<int>(info->item.lParam));
        }
        return true;
      }
      default:
        return false;
    }
  }
};

TEST(ReflectionThroughFrame, TheWrappedTreeGetsItsOwnNotificationsBack) {
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_TREEVIEW_CLASSES;
  InitCommonControlsEx(&controls);
  classlib::Window dialog;
  ASSERT_TRUE(dialog.Create(nullptr, L"dialog", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_TOPMOST,
                            {620, 60, 860, 440}, nullptr, 0));
  CountingTree tree;
  ASSERT_TRUE(tree.Create(WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE, 0, {20, 20, 185, 320}, dialog.Handle(), 1234));
  for (int row = 0; row < 40; ++row) tree.InsertItem(LPSTR_TEXTCALLBACKW, row);
  ASSERT_TRUE(SkinWndScroll(LoadScrollSkin(), new SkScrollWnd, tree.Handle()));
  HWND clip = GetParent(tree.Handle());
  ASSERT_NE(GetParent(clip), dialog.Handle()) << "the tree sits in LIMIT, inside the frame";
  UpdateWindow(dialog.Handle());
  EXPECT_GT(tree.texts, 0);
  EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), L"server 0");

  // A player clicks the second row.
  HTREEITEM second = tree.GetNextSiblingItem(tree.GetRootItem());
  RECT row = {};
  ASSERT_TRUE(tree.GetItemRect(second, &row, true));
  ASSERT_TRUE(MoveMouseOnto(tree.Handle(), (row.left + row.right) / 2, (row.top + row.bottom) / 2));
  PressLeft();
  ReleaseLeft();
  ASSERT_TRUE(PumpUntil([&] { return tree.clicks > 0 && tree.selections > 0; }));
  EXPECT_EQ(tree.GetSelectedItem(), second);

  // What the control sends to "LIMIT", its parent now, comes back to it too.
  NMHDR doubleClick = {tree.Handle(), 1234, static_cast<UINT>(NM_DBLCLK)};
  SendMessageW(clip, WM_NOTIFY, 1234, reinterpret_cast<LPARAM>(&doubleClick));
  EXPECT_EQ(tree.doubleClicks, 1);
  HDC dc = GetDC(tree.Handle());
  const LRESULT brush =
      SendMessageW(clip, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(tree.Handle()));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
  ReleaseDC(tree.Handle(), dc);
  EXPECT_EQ(tree.colours, 1);

  ReleaseLeft();
  dialog.Destroy();
  EXPECT_EQ(tree.Handle(), nullptr) << "the tree object let go of its window";
}

}  // namespace
