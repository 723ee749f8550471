// Calls the library's export as the game does and watches the panel from
// another thread while the call blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "pixels.h"
#include "screen_capture.h"
#include "shown_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;
using DrawFunction = void (*)();

constexpr int kPanelWidth = 256;
constexpr int kPanelHeight = 92;
// A pixel near the bar's right end, in panel and in bar coordinates.
constexpr POINT kFullBarProbe = {73 + 168, 32 + 17};
constexpr POINT kBarProbe = {168, 17};
constexpr wchar_t kScreenshot[] = L"notice_panel_screenshot.png";

struct Observation {
  bool seen = false;
  RECT rect = {};
  LONG_PTR exStyle = 0;
  bool regionSet = false;
  bool regionHasCorner = true;
  bool regionHasCentre = false;
  Picture lastCapture;
  // The last capture that showed the full bar. The very last capture may
  // catch the window while it closes, so the checks look at this one.
  Picture fullCapture;
  // The screen where the panel is, photographed while the window showed the
  // full bar, once the screen showed it too.
  Picture screenshot;
};

// The panel is the dialog that the calling thread shows.
HWND FindPanel(DWORD threadId) { return FindShownDialog(threadId); }

void Observe(HWND panel, Observation& seen) {
  seen.seen = true;
  GetWindowRect(panel, &seen.rect);
  seen.exStyle = GetWindowLongPtrW(panel, GWL_EXSTYLE);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(panel, region) != ERROR) {
    seen.regionSet = true;
    seen.regionHasCorner = PtInRegion(region, 0, 0) != FALSE;
    seen.regionHasCentre = PtInRegion(region, kPanelWidth / 2, kPanelHeight / 2) != FALSE;
  }
  DeleteObject(region);
  if (seen.rect.right - seen.rect.left == kPanelWidth) seen.lastCapture = CaptureWindow(panel);
}

class PanelLibrary {
 public:
  explicit PanelLibrary(const wchar_t* name) : module_(LoadLibraryW(name)) {
    if (module_ != nullptr) draw_ = reinterpret_cast<DrawFunction>(GetProcAddress(module_, "DrawVyrdtestDlg"));
  }
  ~PanelLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE Module() const { return module_; }
  DrawFunction Draw() const { return draw_; }

 private:
  HMODULE module_;
  DrawFunction draw_ = nullptr;
};

// Runs one call on this thread while another thread watches the panel; the
// watcher presses Enter on the panel once, which must not close it. While
// the window shows the full bar, the watcher photographs the screen there.
double CallAndWatch(DrawFunction draw, Observation& seen, COLORREF fullBarPixel) {
  DWORD caller = GetCurrentThreadId();
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    bool enterSent = false;
    while (!done) {
      if (HWND panel = FindPanel(caller)) {
        if (!enterSent) {
          PostMessageW(panel, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          enterSent = true;
        }
        Observe(panel, seen);
        const bool barFull = !seen.lastCapture.pixels.empty() &&
                             seen.lastCapture.At(kFullBarProbe.x, kFullBarProbe.y) == fullBarPixel;
        if (barFull) {
          seen.fullCapture = seen.lastCapture;
          // The window is shown now; the screen may lag a frame behind it.
          const bool onScreen = !seen.screenshot.pixels.empty() &&
                                seen.screenshot.At(kFullBarProbe.x, kFullBarProbe.y) == fullBarPixel;
          if (!onScreen) seen.screenshot = CaptureScreenRect(seen.rect);
        }
      }
      Sleep(20);
    }
  });
  Clock::time_point start = Clock::now();
  draw();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  done = true;
  watcher.join();
  return seconds;
}

COLORREF PixelOf(HMODULE module, int id, int x, int y) {
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
  Picture picture = ReadBitmap(bitmap);
  DeleteObject(bitmap);
  return picture.At(x, y);
}

TEST(NoticePanelOnScreen, TwoCallsShowTheShapedTopmostPanelAndCloseIt) {
  PanelLibrary library(L"Ovrelle.dll");
  ASSERT_NE(library.Draw(), nullptr);
  // Bottom right, the caption height in from the right edge, inside the work
  // area (Wine reports a full-screen height beyond the screen's).
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  RECT workArea = {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
  const LONG expectedLeft = std::min(GetSystemMetrics(SM_CXFULLSCREEN) - caption - kPanelWidth,
                                     static_cast<int>(workArea.right) - kPanelWidth);
  const LONG expectedTop = std::min(GetSystemMetrics(SM_CYFULLSCREEN) + caption - kPanelHeight,
                                    static_cast<int>(workArea.bottom) - kPanelHeight);
  const COLORREF fullBarPixel = PixelOf(library.Module(), 130, kBarProbe.x, kBarProbe.y);

  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call == 1 ? "first call" : "second call");
    Observation seen;
    double seconds = CallAndWatch(library.Draw(), seen, fullBarPixel);
    // About two seconds of animation: Enter did not end it early. The upper
    // bound leaves a loaded machine room and only catches a call that waits
    // for something else.
    EXPECT_GE(seconds, 1.8);
    EXPECT_LE(seconds, 8.0);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.rect.left, expectedLeft);
    EXPECT_EQ(seen.rect.top, expectedTop);
    EXPECT_EQ(seen.rect.right - seen.rect.left, kPanelWidth);
    EXPECT_EQ(seen.rect.bottom - seen.rect.top, kPanelHeight);
    EXPECT_TRUE(seen.exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(seen.exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(seen.regionSet);
    EXPECT_FALSE(seen.regionHasCorner);
    EXPECT_TRUE(seen.regionHasCentre);
    EXPECT_EQ(FindPanel(GetCurrentThreadId()), nullptr) << "the panel is gone when the call returns";

    // Once the bar was full, the window showed the panel's badge and the
    // bar's right end (no capture with the full bar: width 0).
    const Picture& shown = seen.fullCapture;
    ASSERT_EQ(shown.width, kPanelWidth);
    EXPECT_EQ(shown.At(38, 52), PixelOf(library.Module(), 129, 38, 52));
    EXPECT_EQ(shown.At(kFullBarProbe.x, kFullBarProbe.y), fullBarPixel);

    // The screen showed it too, shape and all: outside the shape is the
    // empty screen, not the panel's corner.
    const Picture& screen = seen.screenshot;
    ASSERT_EQ(screen.width, kPanelWidth);
    EXPECT_EQ(screen.At(kFullBarProbe.x, kFullBarProbe.y), fullBarPixel);
    EXPECT_EQ(screen.At(38, 52), shown.At(38, 52));
    EXPECT_NE(screen.At(0, 0), PixelOf(library.Module(), 129, 0, 0));
    // A test artefact for people to look at.
    if (call == 1) {
      EXPECT_FALSE(SaveScreenshotPng(screen, kScreenshot).empty());
    }
  }
}

TEST(NoticePanelOnScreen, WithoutThePanelBitmapTheCallReturnsAtOnce) {
  PanelLibrary library(L"ovrelle_without_panel.dll");
  ASSERT_NE(library.Draw(), nullptr);
  Clock::time_point start = Clock::now();
  library.Draw()();
  // Far below the safety timer's 4 s and the animation's 2 s, with room for
  // a loaded machine.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.5);
  EXPECT_EQ(FindPanel(GetCurrentThreadId()), nullptr);
}

}  // namespace
