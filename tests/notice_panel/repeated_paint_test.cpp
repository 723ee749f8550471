// A panel that is asked to paint again after its bar has filled shows the
// full bar at once: the animation runs only in the first paint.
#include <gtest/gtest.h>

#include <chrono>

#include "classlib/resource_module.h"
#include "notice_panel/vyrdtest_dlg.h"
#include "pixels.h"

namespace {

using Clock = std::chrono::steady_clock;

// The panel, painted once more when its animation has ended and it sends
// itself the close message.
class RepaintedPanel : public CVyrdtestDlg {
 public:
  double repaintSeconds = -1;
  Picture afterRepaint;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE && !repainted_) {
      repainted_ = true;
      InvalidateRect(Handle(), nullptr, FALSE);
      const Clock::time_point start = Clock::now();
      CVyrdtestDlg::WindowProc(WM_PAINT, 0, 0);
      repaintSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      afterRepaint = CaptureWindow(Handle());
    }
    return CVyrdtestDlg::WindowProc(message, wParam, lParam);
  }

 private:
  bool repainted_ = false;
};

TEST(NoticePanel, APaintAfterTheAnimationDrawsTheFullBarWithoutAnimatingAgain) {
  HMODULE library = LoadLibraryW(L"Ovrelle.dll");
  ASSERT_NE(library, nullptr);
  classlib::SetResourceModule(library);
  HBITMAP barBitmap =
      static_cast<HBITMAP>(LoadImageW(library, MAKEINTRESOURCEW(IDB_NOTICE_BAR), IMAGE_BITMAP, 0, 0, 0));
  const Picture bar = ReadBitmap(barBitmap);
  DeleteObject(barBitmap);

  RepaintedPanel panel;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(panel.DoModal(), IDCANCEL);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  classlib::SetResourceModule(nullptr);
  FreeLibrary(library);

  ASSERT_GE(panel.repaintSeconds, 0.0) << "the animation never ended with its close message";
  // An animation sleeps 1.9 s at least, so a repaint that animated again
  // would take longer than this on any machine; the whole call only has to
  // end on its own.
  EXPECT_LT(panel.repaintSeconds, 1.5);
  EXPECT_LT(seconds, 8.0);
  ASSERT_EQ(panel.afterRepaint.width, 256);
  EXPECT_EQ(panel.afterRepaint.At(73 + 168, 32 + 17), bar.At(168, 17));
}

}  // namespace
