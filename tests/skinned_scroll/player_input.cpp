/*
 * Plays mouse input through SendInput. MoveMouseTo returns without waiting for the cursor, while
 * MoveMouseOnto takes client coordinates and pumps messages until the cursor is there. Presses
 * carry no position and act wherever the cursor is, so move first.
 */
#include "player_input.h"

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

// Absolute input runs from 0 to 65535 over the screen; rounding up lands
// on the pixel itself.
LONG Normalised(LONG pixel, LONG screenSize) {
  // Pixel 1 on a screen 1920 wide gives 35, which maps back to 1; 34 would give 0. The product is
  // 64-bit since it exceeds a LONG from pixel 32768 on.
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screenSize - 1) / screenSize);
}

}  // namespace

void MoveMouseTo(POINT screen) {
  INPUT input = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Normalised(screen.x, GetSystemMetrics(SM_CXSCREEN)),
                           Normalised(screen.y, GetSystemMetrics(SM_CYSCREEN)));
  SendInput(1, &input, sizeof(input));
}

void PressLeft() {
  INPUT input = MouseInput(MOUSEEVENTF_LEFTDOWN);
  SendInput(1, &input, sizeof(input));
}

void ReleaseLeft() {
  INPUT input = MouseInput(MOUSEEVENTF_LEFTUP);
  SendInput(1, &input, sizeof(input));
}

void DoubleClickLeft() {
  INPUT inputs[4] = {MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP),
                     MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)};
  // One call keeps other input from slipping between the four events.
  SendInput(4, inputs, sizeof(INPUT));
}

POINT OnScreen(HWND window, std::int32_t x, std::int32_t y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  return point;
}

bool MoveMouseOnto(HWND window, std::int32_t x, std::int32_t y) {
  const POINT target = OnScreen(window, x, y);
  MoveMouseTo(target);
  return PumpUntil([&] {
    POINT now = {};
    GetCursorPos(&now);
    return now.x == target.x && now.y == target.y;
  });
}
