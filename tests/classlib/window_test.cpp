/*
 * Checks the tie between a Window object and a window handle: attaching, routing messages, and
 * letting go in either order. The tests use a bare STATIC window and compare what the object
 * counted with what the window itself still does.
 */
#include "classlib/window.h"

#include <gtest/gtest.h>

namespace {

class CountingWindow : public classlib::Window {
 public:
  int settexts = 0;
  int finalMessages = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message is counted and then passed on, because the base call is what lets the control
    // store its text.
    if (message == WM_SETTEXT) ++settexts;
    return Window::WindowProc(message, wParam, lParam);
  }
  void OnFinalMessage() override { ++finalMessages; }
};

HWND MakeStatic() {
  return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(Window, SubclassedWindowRoutesMessagesAndKeepsItsOwnBehaviour) {
  HWND handle = MakeStatic();
  ASSERT_NE(handle, nullptr);
  CountingWindow window;
  ASSERT_TRUE(window.Subclass(handle));
  EXPECT_FALSE(window.Subclass(handle)) << "one handle per object";
  CountingWindow second;
  EXPECT_FALSE(second.Subclass(handle)) << "one object per handle";
  EXPECT_EQ(classlib::Window::FromHandle(handle), &window);

  SetWindowTextW(handle, L"text");
  EXPECT_EQ(window.settexts, 1);
  wchar_t text[8] = {};
  GetWindowTextW(handle, text, 8);
  EXPECT_STREQ(text, L"text") << "the original procedure still runs";

  // Letting go returns the handle and leaves the window alive, so the next text change works but
  // is no longer counted.
  EXPECT_EQ(window.Unsubclass(), handle);
  EXPECT_EQ(classlib::Window::FromHandle(handle), nullptr);
  SetWindowTextW(handle, L"again");
  EXPECT_EQ(window.settexts, 1);
  DestroyWindow(handle);
  // The object was detached before the window was destroyed, so it gets no final message.
  EXPECT_EQ(window.finalMessages, 0);
}

TEST(Window, DestroyingTheWindowDetachesTheObject) {
  HWND handle = MakeStatic();
  CountingWindow window;
  ASSERT_TRUE(window.Subclass(handle));
  DestroyWindow(handle);
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(window.finalMessages, 1);
  EXPECT_EQ(classlib::Window::FromHandle(handle), nullptr);
}

TEST(Window, EndingTheObjectFirstGivesTheWindowBack) {
  HWND handle = MakeStatic();
  {
    // The inner scope ends the object while its window still exists. The window must then work
    // without it.
    CountingWindow window;
    ASSERT_TRUE(window.Subclass(handle));
  }
  EXPECT_EQ(classlib::Window::FromHandle(handle), nullptr);
  SetWindowTextW(handle, L"still");
  wchar_t text[8] = {};
  GetWindowTextW(handle, text, 8);
  EXPECT_STREQ(text, L"still");
  EXPECT_TRUE(DestroyWindow(handle));
}

}  // namespace
