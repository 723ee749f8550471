// The bitmap button and the bitmap slider on the screen, driven with real
// mouse and keyboard input; faces and bars are judged by screen pixels.
#include <gtest/gtest.h>

#include <vector>

#include "bitmap_slider.h"
#include "bmp_button.h"
#include "classlib/resource_module.h"
#include "dib.h"
#include "message_pump.h"
#include "picture.h"
#include "resource_ids.h"
#include "player_input.h"
#include "screen_capture.h"
#include "standin_library.h"

namespace {

constexpr UINT kButtonId = 501;
constexpr UINT kSliderId = 502;
constexpr POINT kHostOrigin = {100, 100};
constexpr POINT kFarAway = {5, 5};
// A point of every face away from its glyph and rim.
constexpr POINT kFaceProbe = {12, 14};
constexpr COLORREF kHostColour = RGB(20, 24, 40);

// The parent of the controls under test. It keeps the notification codes of each control apart, in
// order of arrival, and paints one plain colour behind them.
class Host : public classlib::Window {
 public:
  std::vector<UINT> buttonCodes;
  std::vector<UINT> sliderCodes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) {
      RECT client = {};
      GetClientRect(Handle(), &client);
      HBRUSH brush = CreateSolidBrush(kHostColour);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      DeleteObject(brush);
      // Tells the system that the background is done, so that no default erase follows.
      return TRUE;
    }
    // WM_COMMAND carries the control's id in the low word and the notification code in the high
    // word.
    if (message == WM_COMMAND && LOWORD(wParam) == kButtonId) buttonCodes.push_back(HIWORD(wParam));
    if (message == WM_COMMAND && LOWORD(wParam) == kSliderId) sliderCodes.push_back(HIWORD(wParam));
    return Window::WindowProc(message, wParam, lParam);
  }
};

// Counts the WM_DRAWITEM messages that come back to the button by reflection, and keeps the last
// mouse position it was told, so a test can tell "no repaint" from "the move has not arrived yet".
class CountingButton : public CBmpButton {
 public:
  int draws = 0;
  LPARAM lastMove = -1;

 protected:
  bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_DRAWITEM) ++draws;
    return CBmpButton::OnReflectedMessage(message, wParam, lParam, result);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOUSEMOVE) lastMove = lParam;
    return CBmpButton::WindowProc(message, wParam, lParam);
  }
};

// Counts the input that reaches the slider. Without this, a test that nothing changed would also
// pass when the input went elsewhere.
class InputSlider : public CBitmapSlider {
 public:
  int buttonUps = 0;
  int keyUps = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LBUTTONUP) ++buttonUps;
    if (message == WM_KEYUP) ++keyUps;
    return CBitmapSlider::WindowProc(message, wParam, lParam);
  }
};

// Runs every queued message, paints included, of this thread.
void Settle() {
  // WM_PAINT is produced while a window still has an invalid area, so an empty queue here also
  // means that painting is finished.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Takes the expected colour from the resource itself, so the tests hold no colour values of their
// own. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
COLORREF FacePixel(UINT id, POINT at) {
  CDIB face;
  EXPECT_TRUE(face.LoadFromResource(id));
  return ReadBitmap(face.Get()).At(at.x, at.y);
}

// Holds the library and a visible host window. The library is declared first and so outlives the
// host object.
class ControlsOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Loaded());
    ASSERT_TRUE(host_.Create(nullptr, L"host", WS_POPUP | WS_VISIBLE, 0,
                             RECT{kHostOrigin.x, kHostOrigin.y, kHostOrigin.x + 460, kHostOrigin.y + 140}, nullptr, 0));
    // The point lies outside the host, so no control starts out hovered.
    MoveMouseTo(kFarAway);
  }
  void TearDown() override { host_.Destroy(); }

  StandInLibrary library_;
  Host host_;
};

TEST_F(ControlsOnScreen, ButtonShowsTheFaceOfEachStateAndRepaintsOnlyWhenHoverChanges) {
  HWND handle = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 20, 20, 94, 28,
                                host_.Handle(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButtonId)), nullptr,
                                nullptr);
  CountingButton button;
  ASSERT_TRUE(button.Subclass(handle));
  button.drawMode = 1;
  // The hover face of the Cancel button serves as the disabled face. Green is the key colour that
  // the region cuts away.
  ASSERT_TRUE(button.SetBitmaps(IDB_MESSAGE_BOX_OK_NORMAL, IDB_MESSAGE_BOX_OK_PRESSED, IDB_MESSAGE_BOX_OK_HOVER,
                                IDB_MESSAGE_BOX_CANCEL_HOVER, RGB(0, 255, 0)));

  const COLORREF normal = FacePixel(IDB_MESSAGE_BOX_OK_NORMAL, kFaceProbe);
  const COLORREF pressed = FacePixel(IDB_MESSAGE_BOX_OK_PRESSED, kFaceProbe);
  const COLORREF hover = FacePixel(IDB_MESSAGE_BOX_OK_HOVER, kFaceProbe);
  const COLORREF disabled = FacePixel(IDB_MESSAGE_BOX_CANCEL_HOVER, kFaceProbe);
  // The waits below tell the faces apart by this one pixel; with equal colours they would succeed
  // on the wrong face.
  ASSERT_NE(normal, pressed);
  ASSERT_NE(normal, hover);
  ASSERT_NE(hover, pressed);
  RECT rect = {};
  GetWindowRect(handle, &rect);
  // Reads the screen rather than the window, so it sees what was really painted. Each call takes a
  // new capture.
  auto shown = [&rect] { return CaptureScreenRect(rect).At(kFaceProbe.x, kFaceProbe.y); };

  // The region: green corners cut away, the face kept.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn returns ERROR for a window that has no region, so this also proves that
  // SetBitmaps set one.
  ASSERT_NE(GetWindowRgn(handle, region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 47, 14));
  DeleteObject(region);

  ASSERT_TRUE(PumpUntil([&] { return shown() == normal; }, 10000)) << "normal face";
  Settle();

  // Hover starts: one repaint.
  int before = button.draws;
  POINT inside = {rect.left + 30, rect.top + 14};
  MoveMouseTo(inside);
  ASSERT_TRUE(PumpUntil([&] { return shown() == hover; }, 10000)) << "hover face";
  // Runs what is still queued before the count is compared; a surplus repaint would otherwise be
  // missed.
  Settle();
  EXPECT_TRUE(button.Hover());
  EXPECT_EQ(button.draws, before + 1);

  // Moving within the button: no repaint.
  before = button.draws;
  POINT elsewhereInside = {rect.left + 60, rect.top + 10};
  MoveMouseTo(elsewhereInside);
  // The button has no border, so 60 and 10 from its screen corner are its client coordinates too.
  // Once this message is in, a missing repaint means something.
  ASSERT_TRUE(PumpUntil([&] { return button.lastMove == MAKELPARAM(60, 10); }, 10000));
  Settle();
  EXPECT_EQ(button.draws, before);

  // Leaving: one repaint back to the normal face.
  before = button.draws;
  MoveMouseTo(kFarAway);
  ASSERT_TRUE(PumpUntil([&] { return shown() == normal; }, 10000));
  Settle();
  EXPECT_FALSE(button.Hover());
  EXPECT_EQ(button.draws, before + 1);
  // Back onto the button, because the press below has to start from the hover face.
  MoveMouseTo(inside);
  ASSERT_TRUE(PumpUntil([&] { return shown() == hover; }, 10000));

  // Held down: the pressed face; released: a click and the hover face again.
  PressLeft();
  ASSERT_TRUE(PumpUntil([&] { return shown() == pressed; }, 10000)) << "pressed face";
  ReleaseLeft();
  ASSERT_TRUE(PumpUntil([&] { return host_.buttonCodes.size() == 1; }, 10000));
  EXPECT_EQ(host_.buttonCodes[0], static_cast<UINT>(BN_CLICKED));
  ASSERT_TRUE(PumpUntil([&] { return shown() == hover; }, 10000));

  // A double click is two presses: two more clicks.
  PressLeft();
  ReleaseLeft();
  PressLeft();
  ReleaseLeft();
  // Waits for at least three and then settles, so that a fourth notification would show up in the
  // exact comparison.
  ASSERT_TRUE(PumpUntil([&] { return host_.buttonCodes.size() >= 3; }, 10000));
  Settle();
  EXPECT_EQ(host_.buttonCodes, (std::vector<UINT>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));

  // Leaving: the normal face again.
  MoveMouseTo(kFarAway);
  ASSERT_TRUE(PumpUntil([&] { return shown() == normal; }, 10000));
  EXPECT_FALSE(button.Hover());

  // Disabled: its own face, or without one the normal face.
  EnableWindow(handle, FALSE);
  ASSERT_TRUE(PumpUntil([&] { return shown() == disabled; }, 10000)) << "disabled face";
  ASSERT_TRUE(button.SetBitmaps(IDB_MESSAGE_BOX_OK_NORMAL, IDB_MESSAGE_BOX_OK_PRESSED, IDB_MESSAGE_BOX_OK_HOVER, 0,
                                RGB(0, 255, 0)));
  InvalidateRect(handle, nullptr, TRUE);
  ASSERT_TRUE(PumpUntil([&] { return shown() == normal; }, 10000)) << "normal face for a disabled button";

  EnableWindow(handle, TRUE);
  RECT hostRect = {};
  GetWindowRect(host_.Handle(), &hostRect);
  PumpUntil([&] { return shown() == normal; }, 10000);
  SaveScreenshotPng(CaptureScreenRect(hostRect), L"skinned_button.png");
}

TEST_F(ControlsOnScreen, ButtonFacesThatDoNotLoad) {
  HWND handle = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 20, 20, 94, 28,
                                host_.Handle(), nullptr, nullptr, nullptr);
  CBmpButton button;
  ASSERT_TRUE(button.Subclass(handle));
  // No resource has the id 4000, so not even the normal face loads.
  EXPECT_FALSE(button.SetBitmaps(4000, 0, 0, 0, RGB(0, 255, 0))) << "no normal face";
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(handle, region), ERROR) << "the region is left as it was";
  // An id of 0 asks for no face and is no error; 4001 is asked for and cannot be loaded.
  EXPECT_FALSE(button.SetBitmaps(IDB_MESSAGE_BOX_OK_NORMAL, 4001, 0, 0, RGB(0, 255, 0))) << "a requested face missing";
  EXPECT_NE(GetWindowRgn(handle, region), ERROR) << "the region still comes from the normal face";
  DeleteObject(region);
}

TEST_F(ControlsOnScreen, SliderFillsUpToThePositionAndIgnoresInput) {
  // SS_NOTIFY makes a plain static report clicks to its parent, which gives the later check for no
  // notification its meaning. The size of 50 by 5 differs from the bitmap's, so the resize can be
  // seen.
  HWND handle = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 20, 80, 50, 5, host_.Handle(),
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kSliderId)), nullptr, nullptr);
  InputSlider slider;
  ASSERT_TRUE(slider.Subclass(handle));
  ASSERT_TRUE(slider.SetBitmaps(IDB_FILE_BAR));
  RECT rect = {};
  GetWindowRect(handle, &rect);
  ASSERT_EQ(rect.right - rect.left, 410) << "sized to the channel bitmap";
  ASSERT_EQ(rect.bottom - rect.top, 12);

  CDIB filled;
  CDIB channel;
  ASSERT_TRUE(filled.LoadFromResource(IDB_FILE_BAR));
  ASSERT_TRUE(channel.LoadFromResource(IDB_BAR_EMPTY));
  const Picture filledPicture = ReadBitmap(filled.Get());
  const Picture channelPicture = ReadBitmap(channel.Get());
  constexpr int kRow = 5;
  ASSERT_NE(filledPicture.At(0, kRow), channelPicture.At(0, kRow));

  // The first channel column shown for each position.
  auto boundaryShown = [&]() -> int {
    Picture shown = CaptureScreenRect(rect);
    int boundary = -1;
    for (int x = 0; x < shown.width; ++x) {
      bool isFilled = shown.At(x, kRow) == filledPicture.At(x, kRow);
      bool isChannel = shown.At(x, kRow) == channelPicture.At(x, kRow);
      if (!isFilled && !isChannel) return -2;  // neither: not painted yet
      if (isChannel && boundary < 0) boundary = x;
      if (isFilled && boundary >= 0) return -3;  // filled right of the channel
    }
    return boundary < 0 ? shown.width : boundary;
  };
  const struct {
    std::int32_t value;
    std::int32_t position;
    int boundary;
  } cases[] = {{0, 0, 0}, {50, 50, 205}, {100, 100, 410}, {33, 33, 135}, {150, 100, 410}, {-5, 0, 0}};
  // 33 of 100 over 410 columns is 135.3, cut to 135. Values outside the range are clamped: 150
  // shows as 100 and -5 as 0.
  for (const auto& c : cases) {
    slider.SetPos(c.value);
    EXPECT_EQ(slider.GetPos(), c.position) << c.value;
    EXPECT_TRUE(PumpUntil([&] { return boundaryShown() == c.boundary; }, 10000))
        << "position " << c.value << " shows its boundary at " << boundaryShown();
  }

  slider.SetPos(50);
  PumpUntil([&] { return boundaryShown() == 205; }, 10000);
  RECT hostRect = {};
  GetWindowRect(host_.Handle(), &hostRect);
  SaveScreenshotPng(CaptureScreenRect(hostRect), L"skinned_slider.png");

  // Clicks, drags and keys change nothing: the input reaches the slider, it
  // draws the same fill, and the window's own handling never runs (the
  // static window it is made from would tell its parent of the click).
  SetForegroundWindow(host_.Handle());
  SetFocus(handle);
  MoveMouseTo(POINT{rect.left + 350, rect.top + 6});
  PressLeft();
  MoveMouseTo(POINT{rect.left + 380, rect.top + 6});
  ReleaseLeft();
  PressKey(VK_RIGHT);
  PressKey(VK_END);
  // Two keys were pressed, hence two key-ups. Waiting for the releases ensures that the slider has
  // handled the input before the checks.
  EXPECT_TRUE(PumpUntil([&] { return slider.buttonUps >= 1 && slider.keyUps >= 2; }, 10000));
  SetFocus(host_.Handle());
  // Gives a late click notification time to arrive before the list is found empty.
  PumpFor(100);
  EXPECT_TRUE(host_.sliderCodes.empty()) << "the static window's click notification was sent";
  EXPECT_TRUE(PumpUntil([&] { return boundaryShown() == 205; }, 10000)) << "the fill moved: " << boundaryShown();

  // An empty range paints without dividing by zero.
  slider.minimum = 7;
  slider.maximum = 7;
  slider.SetPos(9);
  EXPECT_EQ(slider.GetPos(), 7);
  EXPECT_TRUE(PumpUntil([&] { return boundaryShown() == 0; }, 10000));
}

}  // namespace
