// The layered frame with a plain colour-keyed main window of template 9,
// run modally on a UI thread of its own and driven from the test thread with
// messages and real input, as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classlib/resource_module.h"
#include "control_container.h"
#include "dib.h"
#include "frame_picture.h"
#include "launcher_message_box.h"
#include "screen_capture.h"
#include "player_input.h"
#include "resource_ids.h"
#include "x_screenshot.h"
#include "transparent_dlg.h"
#include "window_test_support.h"

namespace {

// The main window of these tests: template 9 with its key-colour background
// and no controls of its own; the test ends the frame through it. Like the
// launcher's, Enter and Esc do not end it.
class PlainMainWindow : public CControlContainer {
 public:
  PlainMainWindow() : CControlContainer(9, nullptr) {}

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kEndFrameMessage) {
      g_frameDialog->EndDialog(static_cast<INT_PTR>(wParam));
      return 0;
    }
    return CControlContainer::WindowProc(message, wParam, lParam);
  }
  void OnFinalMessage() override { delete this; }
};

classlib::Dialog* MakePlainMainWindow(CTransparentDlg&) { return new PlainMainWindow; }

// A main window that, as the launcher's does before its zone-list wait,
// has the frame decode its picture on a thread of its own during its set-up.
class PictureLoadingMainWindow : public PlainMainWindow {
 public:
  explicit PictureLoadingMainWindow(CTransparentDlg& frame) : frame_(frame) {}

 protected:
  BOOL OnInitDialog() override {
    const BOOL result = PlainMainWindow::OnInitDialog();
    frame_.StartPictureLoad();
    return result;
  }

 private:
  CTransparentDlg& frame_;
};

classlib::Dialog* MakePictureLoadingMainWindow(CTransparentDlg& frame) {
  return new PictureLoadingMainWindow(frame);
}

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

POINT CursorAt() {
  POINT point = {};
  GetCursorPos(&point);
  return point;
}

void ExpectMainWindowInPlace(HWND frame, HWND main) {
  const RECT outer = WindowRect(frame);
  const RECT inner = WindowRect(main);
  EXPECT_EQ(inner.left, outer.left + 10);
  EXPECT_EQ(inner.top, outer.top + 20);
  EXPECT_EQ(inner.right, outer.right - 10);
  EXPECT_EQ(inner.bottom, outer.bottom - 10);
}

bool IsNavy(COLORREF colour) {
  return GetBValue(colour) > GetRValue(colour) && GetBValue(colour) >= 20 && GetRValue(colour) < 80 &&
         GetGValue(colour) < 90;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { UseResourceLibrary(); }
  FrameRun run_;
};

TEST_F(FrameTest, ShowsThePictureAsALayeredWindowWithTheMainWindowInside) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  const HWND main = run_.mainWindow();
  EXPECT_EQ(GetWindowLongPtrW(frame, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_NE(GetWindowLongPtrW(frame, GWL_STYLE) & WS_MINIMIZEBOX, 0);
  EXPECT_NE(GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_NE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_EQ(GetWindow(main, GW_OWNER), frame);
  EXPECT_TRUE(IsWindowVisible(main));
  ExpectMainWindowInPlace(frame, main);
  EXPECT_EQ(SendMessageW(frame, WM_QUERYDRAGICON, 0, 0), SendMessageW(frame, WM_GETICON, ICON_BIG, 0));

  // The picture is on the screen: its navy body above the main window and
  // beside it, its corners see-through.
  const RECT outer = WindowRect(frame);
  const Picture shot = CaptureXScreen(outer);
  ASSERT_EQ(shot.width, CTransparentDlg::kPictureWidth);
  SaveScreenshotPng(shot, L"frame_plain_main_window.png");
  EXPECT_TRUE(IsNavy(shot.At(300, 17))) << std::hex << shot.At(300, 17);
  EXPECT_TRUE(IsNavy(shot.At(300, 9))) << std::hex << shot.At(300, 9);
  EXPECT_EQ(shot.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(run_.End(3), 3);
}

// The picture decoded on its own thread while the main window set itself up
// is the one the frame shows.
TEST_F(FrameTest, ThePictureDecodedDuringTheMainWindowsSetUpIsShown) {
  ASSERT_TRUE(run_.Start(&MakePictureLoadingMainWindow));
  const Picture shot = CaptureXScreen(WindowRect(run_.frame()));
  ASSERT_EQ(shot.width, CTransparentDlg::kPictureWidth);
  EXPECT_TRUE(IsNavy(shot.At(300, 17))) << std::hex << shot.At(300, 17);
  EXPECT_TRUE(IsNavy(shot.At(300, 9))) << std::hex << shot.At(300, 9);
  EXPECT_EQ(shot.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(run_.End(5), 5);
}

TEST_F(FrameTest, EnterEscAndCloseLeaveItOpen) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  SetForegroundWindow(frame);
  SetFocus(frame);
  PressKey(VK_RETURN);
  PressKey(VK_ESCAPE);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  SendMessageW(frame, WM_CLOSE, 0, 0);
  // Let the posted keys run through the modal loop.
  Sleep(200);
  SendMessageW(frame, WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_TRUE(IsWindowVisible(run_.mainWindow()));
  EXPECT_EQ(run_.End(7), 7);
}

TEST_F(FrameTest, EveryPointOfTheFrameDragsIt) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const RECT outer = WindowRect(run_.frame());
  for (POINT p : {POINT{outer.left + 500, outer.top + 8}, POINT{outer.left + 3, outer.top + 300},
                  POINT{outer.left + 560, outer.top + 600}}) {
    EXPECT_EQ(SendMessageW(run_.frame(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCAPTION);
  }
  run_.End(0);
}

TEST_F(FrameTest, AMoveKeepsTheMainWindowInPlace) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  SetWindowPos(frame, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ExpectMainWindowInPlace(frame, run_.mainWindow());
  EXPECT_EQ(WindowRect(frame).left, 40);

  // A drag with the mouse on the frame's top edge, above the main window.
  const RECT before = WindowRect(frame);
  SetForegroundWindow(frame);
  MoveMouseTo(POINT{before.left + 500, before.top + 10});
  PressLeft();
  for (int step = 1; step <= 10; ++step) MoveMouseTo(POINT{before.left + 500 + step * 6, before.top + 10 + step * 4});
  // Held until the frame has followed the pointer, as a player releases the
  // button once the window is where they want it; on a busy machine a release
  // sent at once could end the move before its last step was taken.
  // Under Xvfb the pointer was seen to go back to the step before the last
  // after the last step had arrived (the X server's late report of an earlier
  // placing of the pointer, read as a new move); the frame then stays there.
  // A player whose pointer slipped moves it back where they want it. The
  // frame was also seen to stay at the step before the last with the pointer
  // at the end (the last move was never reported to it); a player then
  // nudges the pointer, here after the frame has stood still for a while.
  const POINT end = {before.left + 560, before.top + 50};
  auto stillSince = std::chrono::steady_clock::now();
  LONG lastLeft = WindowRect(frame).left;
  EXPECT_TRUE(WaitUntil([&] {
    const POINT now = CursorAt();
    const LONG left = WindowRect(frame).left;
    if (left != lastLeft) {
      lastLeft = left;
      stillSince = std::chrono::steady_clock::now();
    }
    if (now.x != end.x || now.y != end.y) {
      MoveMouseTo(end);
    } else if (left != before.left + 60 && std::chrono::steady_clock::now() - stillSince > std::chrono::milliseconds(500)) {
      MoveMouseTo(POINT{end.x - 1, end.y});
      MoveMouseTo(end);
      stillSince = std::chrono::steady_clock::now();
    }
    return left == before.left + 60;
  }))
      << "frame at " << WindowRect(frame).left << "," << WindowRect(frame).top << ", cursor at " << CursorAt().x
      << "," << CursorAt().y;
  ReleaseLeft();
  EXPECT_EQ(WindowRect(frame).top, before.top + 40);
  // The main window follows the frame's last move a moment later.
  const HWND main = run_.mainWindow();
  EXPECT_TRUE(WaitUntil([&] {
    return WindowRect(main).left == WindowRect(frame).left + 10 && WindowRect(main).top == WindowRect(frame).top + 20;
  }));
  ExpectMainWindowInPlace(frame, main);
  run_.End(0);
}

TEST_F(FrameTest, MinimiseAndRestoreThroughTheSystemMenuCommands) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  const HWND main = run_.mainWindow();
  const RECT before = WindowRect(frame);
  SendMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  SendMessageW(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
  const RECT after = WindowRect(frame);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  ExpectMainWindowInPlace(frame, main);
  run_.End(0);
}

std::wstring g_boxText;
std::int32_t RecordBox(const std::wstring& text, std::int32_t) {
  g_boxText = text;
  return 1;
}

// Without the picture the frame says so and stays a plain dialog; a later
// paint must not end the launcher through the fatal-error path.
TEST_F(FrameTest, WithoutThePictureItSaysSoAndRepaintsWithoutEnding) {
  UseProgramResources();
  SetLauncherMessageBoxHook(&RecordBox);
  g_boxText.clear();
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow, false));
  EXPECT_EQ(g_boxText, L"应用程序初始化失败.");
  const HWND frame = run_.frame();
  EXPECT_EQ(GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  SendMessageW(frame, WM_PAINT, 0, 0);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(run_.End(4), 4);
  SetLauncherMessageBoxHook(nullptr);
}

// A start that fails (here: the frame waited for never gets its picture)
// still ends the frame's thread, so the test reports its failure instead of
// waiting for the thread until the run's time-out.
TEST_F(FrameTest, AFailedStartStillEndsTheFrame) {
  UseProgramResources();
  SetLauncherMessageBoxHook(&RecordBox);
  EXPECT_FALSE(run_.Start(&MakePlainMainWindow, true, std::chrono::milliseconds(500)));
  EXPECT_EQ(run_.mainWindow(), nullptr);
  run_.End(0);
  EXPECT_TRUE(run_.EndsWithin(std::chrono::milliseconds(0)));
  SetLauncherMessageBoxHook(nullptr);
}

// A 32-bit DIB section of transparent black, bottom-up or top-down.
HBITMAP BlackSection(int width, int height, bool bottomUp) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = bottomUp ? height : -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

std::vector<std::uint8_t> SectionBytes(HBITMAP section) {
  GdiFlush();
  DIBSECTION described = {};
  GetObjectW(section, sizeof(described), &described);
  const auto* bits = static_cast<const std::uint8_t*>(described.dsBm.bmBits);
  return std::vector<std::uint8_t>(bits, bits + described.dsBm.bmWidthBytes * described.dsBm.bmHeight);
}

// The picture drawn into a new section: through DrawFramePicture, or
// through GDI+'s stretched drawing as the reference.
std::vector<std::uint8_t> Drawn(Gdiplus::Bitmap& image, int width, int height, bool bottomUp, bool reference) {
  HBITMAP section = BlackSection(width, height, bottomUp);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  Gdiplus::Status status = Gdiplus::Ok;
  if (reference) {
    Gdiplus::Graphics graphics(dc);
    status = graphics.DrawImage(&image, 0, 0, width, height);
  } else {
    status = DrawFramePicture(image, dc, section, width, height);
  }
  EXPECT_EQ(status, Gdiplus::Ok);
  std::vector<std::uint8_t> bytes = SectionBytes(section);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(section);
  return bytes;
}

// A picture with every alpha from clear to opaque and colours that change in
// both directions, so a row or channel out of place shows.
std::unique_ptr<Gdiplus::Bitmap> Gradient(int width, int height) {
  auto image = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const BYTE alpha = static_cast<BYTE>((x * 255) / (width - 1));
      image->SetPixel(x, y, Gdiplus::Color(alpha, static_cast<BYTE>(y * 7), static_cast<BYTE>(255 - x * 3),
                                           static_cast<BYTE>((x + y) * 5)));
    }
  }
  return image;
}

int LargestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// The frame's back bitmap gets the same pixels from the one-pass conversion
// at the picture's own size as from GDI+'s drawing, whatever the section's
// row order; other sizes are stretched as before.
TEST(FramePictureTest, GivesTheSamePixelsAsGdiplusDrawing) {
  struct Case {
    const char* name;
    int pictureWidth, pictureHeight, width, height;
    bool bottomUp;
  };
  const Case cases[] = {
      {"own size, bottom-up", 61, 37, 61, 37, true},
      {"own size, top-down", 61, 37, 61, 37, false},
      {"stretched", 40, 20, 61, 37, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Gdiplus::Bitmap> image = Gradient(c.pictureWidth, c.pictureHeight);
    const std::vector<std::uint8_t> reference = Drawn(*image, c.width, c.height, c.bottomUp, true);
    const std::vector<std::uint8_t> drawn = Drawn(*image, c.width, c.height, c.bottomUp, false);
    EXPECT_LE(LargestDifference(drawn, reference), 1) << c.name;
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0), static_cast<std::ptrdiff_t>(drawn.size())) << c.name;
  }

  // The launcher's own picture into the frame's back bitmap.
  UseResourceLibrary();
  const HMODULE library = classlib::FindResourceModule(MAKEINTRESOURCEW(IDR_FRAME_PICTURE), L"PNG");
  ASSERT_NE(library, nullptr);
  auto picture = LoadImageResource(library, IDR_FRAME_PICTURE, L"PNG");
  ASSERT_NE(picture, nullptr);
  // The conversion locks the picture's pixels as a GDI+ bitmap: it must be
  // one, not an image object taken for one.
  Gdiplus::Image* const decoded = picture.get();
  EXPECT_NE(dynamic_cast<Gdiplus::Bitmap*>(decoded), nullptr);
  CDIB back;
  ASSERT_TRUE(back.Create32());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, back.Get());
  EXPECT_EQ(DrawFramePicture(*picture, dc, back.Get(), CTransparentDlg::kPictureWidth,
                             CTransparentDlg::kPictureHeight),
            Gdiplus::Ok);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_LE(LargestDifference(SectionBytes(back.Get()),
                              Drawn(*picture, CTransparentDlg::kPictureWidth, CTransparentDlg::kPictureHeight, true,
                                    true)),
            1);
}

// A picture decoded on a thread of its own is handed over once, and draws as
// the one decoded on the caller's thread; a missing resource gives none.
TEST(FramePictureTest, ALoadOnItsOwnThreadHandsOverTheSamePicture) {
  UseResourceLibrary();
  const UINT id = IDR_FRAME_PICTURE;
  const HMODULE library = classlib::FindResourceModule(MAKEINTRESOURCEW(id), L"PNG");
  ASSERT_NE(library, nullptr);
  PictureLoad load;
  EXPECT_FALSE(load.started());
  load.Start(library, id, L"PNG");
  EXPECT_TRUE(load.started());
  auto loaded = load.Take();
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(load.started());
  EXPECT_EQ(load.Take(), nullptr);
  auto direct = LoadImageResource(library, id, L"PNG");
  ASSERT_NE(direct, nullptr);
  const int width = CTransparentDlg::kPictureWidth, height = CTransparentDlg::kPictureHeight;
  EXPECT_EQ(Drawn(*loaded, width, height, true, false), Drawn(*direct, width, height, true, false));

  PictureLoad missing;
  missing.Start(library, id + 1000, L"PNG");
  EXPECT_EQ(missing.Take(), nullptr);
}

}  // namespace
