/*
 * Drives the real system cursor and keyboard through SendInput and checks what came of it. Mouse
 * moves wait, pumping messages, until the cursor is at its target. ClickButton builds on this: it
 * waits until the button can be hit, moves there, presses, asks the button whether it holds the
 * press, and only then releases. The other presses and key strokes are sent without waiting, so
 * their callers must pump to see the effect.
 */
#include "player_input.h"

#include <cstdio>

#include "message_pump.h"

namespace {

INPUT MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  return input;
}

// Absolute input runs from 0 to 65535 over the screen, mapped as
// x * size / 65536: rounding up lands on the pixel itself.
LONG Normalised(LONG pixel, LONG screenSize) {
  // Pixel 1 on a screen 800 wide gives (65536 + 799) / 800 = 82, and 82 * 800 / 65536 is 1 again;
  // rounding down would give 81, which maps to pixel 0. The product is taken in 64 bits because a
  // LONG overflows from pixel 32768 on.
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screenSize - 1) / screenSize);
}

INPUT KeyInput(WORD key, DWORD flags) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = flags;
  return input;
}

POINT CursorNow() {
  POINT point = {};
  GetCursorPos(&point);
  return point;
}

}  // namespace

bool MoveMouseTo(POINT screen) {
  INPUT input = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Normalised(screen.x, GetSystemMetrics(SM_CXSCREEN)),
                           Normalised(screen.y, GetSystemMetrics(SM_CYSCREEN)));
  SendInput(1, &input, sizeof(input));
  // SendInput may reach the cursor a little later: wait for it to arrive.
  const bool arrived = PumpUntil(
      [screen] {
        const POINT now = CursorNow();
        return now.x == screen.x && now.y == screen.y;
      },
      5000);
  if (!arrived) {
    const POINT now = CursorNow();
    RECT clip = {};
    GetClipCursor(&clip);
    std::fprintf(stderr, "cursor at %ld,%ld instead of %ld,%ld (clipped to %ld,%ld-%ld,%ld)\n", now.x, now.y, screen.x,
                 screen.y, clip.left, clip.top, clip.right, clip.bottom);
  }
  return arrived;
}

bool MoveMouseOnto(HWND window, std::int32_t x, std::int32_t y) { return MoveMouseTo(OnScreen(window, x, y)); }

bool WaitUntilClickReaches(HWND control, DWORD settleMs, DWORD timeoutMs) {
  // Tick of the first look in the current unbroken run of hits; 0 means there is no such run. A
  // single miss resets it, so the settle time starts over. With `settleMs` 0 the first hit is
  // enough.
  ULONGLONG reachedSince = 0;
  return PumpUntil(
      [control, settleMs, &reachedSince] {
        const ULONGLONG now = GetTickCount64();
        if (!IsWindow(control) || WindowFromPoint(CentreOf(control)) != control) {
          reachedSince = 0;
          return false;
        }
        if (reachedSince == 0) reachedSince = now;
        return now - reachedSince >= settleMs;
      },
      timeoutMs);
}

bool ClickKeepsReaching(HWND control, DWORD holdMs) {
  bool reached = true;
  // The wait ends early at the first miss. Its result is not needed, since `reached` holds the
  // outcome of the last look.
  PumpUntil(
      [control, &reached] {
        reached = IsWindow(control) && WindowFromPoint(CentreOf(control)) == control;
        return !reached;
      },
      holdMs);
  return reached;
}

void PressLeft() {
  INPUT input = MouseInput(MOUSEEVENTF_LEFTDOWN);
  SendInput(1, &input, sizeof(input));
}

void ReleaseLeft() {
  INPUT input = MouseInput(MOUSEEVENTF_LEFTUP);
  SendInput(1, &input, sizeof(input));
}

bool ClickButton(HWND button, DWORD timeoutMs) {
  // Asks the button itself, which may live in another thread or program. The time-out keeps a hung
  // owner from blocking the test, and no answer counts as not pushed.
  const auto pushed = [button] {
    DWORD_PTR state = 0;
    return SendMessageTimeoutW(button, BM_GETSTATE, 0, 0, SMTO_NORMAL, 5000, &state) != 0 &&
           (state & BST_PUSHED) != 0;
  };
  // A round whose mouse move fails also uses up one of the three tries, though nothing was pressed
  // in it.
  for (int press = 1; press <= 3; ++press) {
    if (!PumpUntil([button] { return IsWindowVisible(button) && IsWindowEnabled(button); }, timeoutMs) ||
        !WaitUntilClickReaches(button, 0, timeoutMs)) {
      std::fprintf(stderr, "the button is hidden, disabled or covered: no click\n");
      return false;
    }
    const POINT centre = CentreOf(button);
    if (!MoveMouseTo(centre)) continue;
    // Under Wine on X, the button's own thread reads the X server's reports
    // of the pointer's moves; a late report of an earlier place counts as a
    // move there. Its thread catching up first keeps such a report from
    // taking the press somewhere else.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(button, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    // Moved again after the button's thread has caught up, in case the cursor was displaced
    // meanwhile.
    if (!MoveMouseTo(centre)) continue;
    PressLeft();
    const bool held = PumpUntil(pushed, 15000);
    // Released whether or not the button took the press; otherwise the mouse button would stay
    // down for the next try and for later tests.
    ReleaseLeft();
    if (held) return true;
    const POINT now = CursorNow();
    std::fprintf(stderr, "press %d at %ld,%ld did not reach the button (cursor now at %ld,%ld): pressed again\n", press,
                 centre.x, centre.y, now.x, now.y);
    // The next press must start from a button that is up, so this waits for the release to show in
    // the key state.
    PumpUntil([] { return !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); }, 5000);
  }
  return false;
}

void TurnWheel(int notches) {
  INPUT input = MouseInput(MOUSEEVENTF_WHEEL);
  // A negative turn is stored as its two's complement in the unsigned field: -2 notches are -240
  // as a DWORD.
  input.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
  SendInput(1, &input, sizeof(input));
}

void DoubleClickLeft() {
  INPUT inputs[4] = {MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP),
                     MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)};
  // One call puts the four events into the input stream together, so no other input comes between
  // them.
  SendInput(4, inputs, sizeof(INPUT));
}

void PressKey(WORD key) {
  INPUT inputs[2] = {KeyInput(key, 0), KeyInput(key, KEYEVENTF_KEYUP)};
  SendInput(2, inputs, sizeof(INPUT));
}

void PressKeyWith(WORD modifier, WORD key) {
  INPUT inputs[4] = {KeyInput(modifier, 0), KeyInput(key, 0), KeyInput(key, KEYEVENTF_KEYUP),
                     KeyInput(modifier, KEYEVENTF_KEYUP)};
  SendInput(4, inputs, sizeof(INPUT));
}

void PressKeyWith(WORD first, WORD second, WORD key) {
  // The modifiers go down before the key and come up after it, in reverse order, so both are held
  // for the whole key stroke.
  INPUT inputs[6] = {KeyInput(first, 0),           KeyInput(second, 0),
                     KeyInput(key, 0),             KeyInput(key, KEYEVENTF_KEYUP),
                     KeyInput(second, KEYEVENTF_KEYUP), KeyInput(first, KEYEVENTF_KEYUP)};
  SendInput(6, inputs, sizeof(INPUT));
}

POINT OnScreen(HWND window, std::int32_t x, std::int32_t y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return point;
}

POINT CentreOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}
