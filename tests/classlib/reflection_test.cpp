// Notifications of a control come back to the control's own object, also
// through a plain container window between the control and the top window
// (the way a scroll frame wraps the server tree); what the control leaves
// reaches the container's handlers by control id.
#include <gtest/gtest.h>

#include <vector>

#include "classlib/tree_control.h"
#include "classlib/window.h"

namespace {

// These ids name siblings inside limit_. A route is keyed by control id and notification code, so
// the ids must differ for a handler to tell its control from the others.
constexpr UINT kTreeId = 77;
constexpr UINT kStaticId = 78;
constexpr UINT kButtonId = 79;

// Keeps three codes for itself and supplies item text on request. Anything it returns false for
// travels on to the container, which the selection tests rely on.
class RecordingTree : public classlib::TreeControl {
 public:
  std::vector<UINT> codes;
  int getDispInfo = 0;

 protected:
  // Returning true ends the journey and makes *result the answer the sender gets. Returning false
  // leaves *result alone and lets the container's OnNotify see the message.
  bool OnReflectedMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (message != WM_NOTIFY) return false;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    switch (header->code) {
      case NM_CLICK:
      case NM_DBLCLK:
      case TVN_SELCHANGEDW:
        codes.push_back(header->code);
        *result = 0;
        return true;
      case TVN_GETDISPINFOW: {
        ++getDispInfo;
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
        // pszText may be written only when TVIF_TEXT is set. The buffer belongs to the tree and
        // holds cchTextMax characters, so lstrcpynW cuts the text to fit and still ends it with a
        // null.
        if ((info->item.mask & TVIF_TEXT) != 0) lstrcpynW(info->item.pszText, L"supplied", info->item.cchTextMax);
        *result = 0;
        return true;
      }
      default:
        return false;  // TVN_SELCHANGINGW among others goes to the parent
    }
  }
};

// Answers with a brush the test can recognise. It is a stock object, so nobody has to delete it.
class BrushStatic : public classlib::Window {
 public:
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  int asked = 0;

 protected:
  bool OnReflectedMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != WM_CTLCOLORSTATIC) return false;
    ++asked;
    *result = reinterpret_cast<LRESULT>(brush);
    return true;
  }
};

// Counts the draw requests that come back to the button itself, since an owner-drawn button sends
// WM_DRAWITEM to its parent.
class DrawingButton : public classlib::Window {
 public:
  int draws = 0;

 protected:
  bool OnReflectedMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (message != WM_DRAWITEM) return false;
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // The device context and rectangle come with the message and are valid only while it is
    // handled.
    FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ++draws;
    *result = TRUE;
    return true;
  }
};

// Logs what the controls did not handle. A code missing from notifyCodes therefore shows that the
// control kept it.
class Container : public classlib::Window {
 public:
  std::vector<UINT> notifyCodes;

 protected:
  bool OnNotify(UINT id, NMHDR* header, LRESULT* result) override {
    notifyCodes.push_back(header->code);
    // The base call must stay: handlers registered through Routes() would not be reached from here
    // if this override answered by itself.
    return Window::OnNotify(id, header, result);
  }
};

// Builds a chain of three windows, top_, limit_ and tree_, each the parent of the next, so a
// notification from the tree arrives at limit_ and not at the top window.
class ReflectionTest : public testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TREEVIEW_CLASSES};
    // The tree view class has to be registered before a window of it can be created.
    InitCommonControlsEx(&controls);
    ASSERT_TRUE(top_.Create(nullptr, L"top", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 300, 300}, nullptr, 0));
    // Between the controls and the top window, like a clip window.
    ASSERT_TRUE(limit_.Create(nullptr, L"LIMIT", WS_CHILD | WS_VISIBLE, 0, RECT{0, 0, 300, 300}, top_.Handle(), 20000));
    ASSERT_TRUE(tree_.Create(WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASLINES, 0, RECT{0, 0, 200, 200},
                             limit_.Handle(), kTreeId));
    first_ = tree_.InsertItem(L"first", 1);
    // LPSTR_TEXTCALLBACKW stores no text. The tree sends TVN_GETDISPINFOW whenever it needs the
    // label, and RecordingTree fills it in.
    second_ = tree_.InsertItem(LPSTR_TEXTCALLBACKW, 2);
    // A fatal failure in SetUp skips the test body, so the tests can use both items without
    // checking them.
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
  }
  // Destroying the top window takes its child windows with it. The member objects are still alive
  // at this point, so they can receive the messages sent during destruction.
  void TearDown() override { top_.Destroy(); }

  // The centre of an item's label, client coordinates.
  LPARAM ItemPoint(HTREEITEM item) {
    RECT rect = {};
    // With true the rectangle covers the label alone. A label from x 20 to 60 and y 16 to 32 gives
    // the point (40, 24), which counts as a hit on the item.
    EXPECT_TRUE(tree_.GetItemRect(item, &rect, true));
    return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }

  classlib::Window top_;
  Container limit_;
  RecordingTree tree_;
  HTREEITEM first_ = nullptr;
  HTREEITEM second_ = nullptr;
};

TEST_F(ReflectionTest, TreeNotificationsComeBackToTheTree) {
  // The selection starts on first_, so the press on second_ has to move it.
  tree_.SelectItem(first_);
  // The tree follows a press until a button message is queued: queue the
  // release first.
  PostMessageW(tree_.Handle(), WM_LBUTTONUP, 0, ItemPoint(second_));
  SendMessageW(tree_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ItemPoint(second_));
  SendMessageW(tree_.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(second_));
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  // Looks for a code anywhere in the list, because the order and number of notifications are not
  // part of what is tested.
  auto saw = [this](UINT code) {
    for (UINT c : tree_.codes) {
      if (c == code) return true;
    }
    return false;
  };
  EXPECT_TRUE(saw(TVN_SELCHANGEDW));
  EXPECT_TRUE(saw(NM_CLICK));
  EXPECT_TRUE(saw(NM_DBLCLK));
  // The container may well have seen other codes, such as TVN_SELCHANGINGW, so the list is not
  // expected to be empty.
  for (UINT code : limit_.notifyCodes) {
    EXPECT_NE(code, static_cast<UINT>(NM_CLICK)) << "handled by the tree, not offered to the container";
    EXPECT_NE(code, static_cast<UINT>(TVN_SELCHANGEDW));
  }
}

TEST_F(ReflectionTest, TheTreeAnswersItsOwnTextRequests) {
  // first_ has a stored text and needs no callback, while second_ gets its text through
  // TVN_GETDISPINFOW.
  EXPECT_EQ(tree_.GetItemText(first_), L"first");
  EXPECT_EQ(tree_.GetItemText(second_), L"supplied");
  // A lower bound, because the tree may also ask for the text when it measures or paints the item.
  EXPECT_GE(tree_.getDispInfo, 1);
}

TEST_F(ReflectionTest, WhatTheTreeLeavesReachesTheContainersHandlerWithItsAnswer) {
  tree_.SelectItem(first_);
  // The container refuses every selection change: TRUE answers TVN_SELCHANGING.
  int asked = 0;
  // RecordingTree returns false for this code, so it goes on to limit_ and its route for kTreeId.
  // The lambda's return value has to travel back to the tree as the answer to its notification.
  limit_.Routes().OnNotify(kTreeId, TVN_SELCHANGINGW, [&asked](NMHDR*) -> LRESULT {
    ++asked;
    return TRUE;
  });
  // Selecting first_ has already recorded TVN_SELCHANGEDW. Without this the final check for an
  // empty list would fail.
  tree_.codes.clear();
  tree_.SelectItem(second_);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tree_.GetSelectedItem(), first_) << "the container's answer reached the tree";
  // A refused change sends no TVN_SELCHANGEDW, so nothing new may be recorded.
  EXPECT_TRUE(tree_.codes.empty());
}

TEST_F(ReflectionTest, ColoursAndOwnerDrawingComeBackToTheControl) {
  BrushStatic label;
  ASSERT_TRUE(label.Create(L"STATIC", L"label", WS_CHILD | WS_VISIBLE, 0, RECT{210, 0, 290, 20}, limit_.Handle(),
                           kStaticId));
  DrawingButton button;
  ASSERT_TRUE(button.Create(L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, RECT{210, 30, 290, 60},
                            limit_.Handle(), kButtonId));
  HDC dc = GetDC(limit_.Handle());
  // Sent to the parent just as a static control does when it paints, with the device context in
  // WPARAM and the control's handle in LPARAM. The handle in LPARAM tells which control the
  // message must go back to.
  EXPECT_EQ(SendMessageW(limit_.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(label.Handle())),
            reinterpret_cast<LRESULT>(label.brush));
  EXPECT_EQ(label.asked, 1);
  // A kind the control does not handle gets the default answer.
  EXPECT_NE(SendMessageW(limit_.Handle(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(label.Handle())),
            reinterpret_cast<LRESULT>(label.brush));
  ReleaseDC(limit_.Handle(), dc);

  // RDW_UPDATENOW paints before the call returns, so no message loop is needed. The count is a
  // lower bound because the button may have been painted earlier.
  RedrawWindow(button.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(button.draws, 1);
}

TEST_F(ReflectionTest, CommandsAreRoutedByControlId) {
  classlib::Window button;
  // A plain Window has no handler of its own for the click, so the command is left to the
  // container's routes.
  ASSERT_TRUE(button.Create(L"BUTTON", L"press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, RECT{210, 70, 290, 90},
                            limit_.Handle(), kButtonId));
  int clicked = 0;
  int other = 0;
  limit_.Routes().OnCommand(kButtonId, BN_CLICKED, [&clicked] { ++clicked; });
  // This route is for id 80, next to the button's 79, and must stay silent when the button is
  // clicked.
  limit_.Routes().OnCommand(kButtonId + 1, BN_CLICKED, [&other] { ++other; });
  // BM_CLICK plays a press and a release. The button sends WM_COMMAND with BN_CLICKED to its
  // parent before this returns, so the counters can be read at once.
  SendMessageW(button.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(other, 0);
}

}  // namespace
