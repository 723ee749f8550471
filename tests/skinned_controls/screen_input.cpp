/*
 * Sends mouse and keyboard input through SendInput and waits for its effects while this thread's
 * messages keep running. Moves and button events share SendMouse, which takes a screen position in
 * pixels. MoveMouseTo returns once the cursor has arrived or five seconds have passed, so a
 * following press, which reads the cursor position, lands on the target.
 */
#include "screen_input.h"

#include <cstdio>

#include "classlib/resource_module.h"

namespace {

void SendMouse(DWORD flags, POINT screen) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // The system maps 0..65535 onto the screen as x * width / 65536: the
  // smallest value that lands on the wanted pixel.
  input.mi.dx = static_cast<LONG>((screen.x * 65536LL + width - 1) / width);
  // On a screen 1080 high, y = 100 gives 6069, which maps back to 100; 6068 would land on 99.
  input.mi.dy = static_cast<LONG>((screen.y * 65536LL + height - 1) / height);
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(input));
}

POINT CursorNow() {
  POINT point = {};
  GetCursorPos(&point);
  return point;
}

}  // namespace

void MoveMouseTo(POINT screen) {
  SendMouse(MOUSEEVENTF_MOVE, screen);
  // SendInput may reach the cursor a little later: wait for it to arrive.
  bool arrived = PumpUntil(
      [screen] {
        POINT now = CursorNow();
        return now.x == screen.x && now.y == screen.y;
      },
      5000);
  if (!arrived) {
    POINT now = CursorNow();
    std::fprintf(stderr, "cursor at %ld,%ld instead of %ld,%ld\n", now.x, now.y, screen.x, screen.y);
  }
}

void PressLeft() { SendMouse(MOUSEEVENTF_LEFTDOWN, CursorNow()); }

void ReleaseLeft() { SendMouse(MOUSEEVENTF_LEFTUP, CursorNow()); }

void PressKey(WORD key) {
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = key;
  inputs[1] = inputs[0];
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    ULONGLONG now = GetTickCount64();
    // One last look, so a condition met during the final wait still counts.
    if (now >= end) return condition();
    // Waits at most 20 ms, or less near the deadline, because a condition such as a cursor
    // position may change without any message waking this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now < 20 ? end - now : 20), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

POINT CentreOf(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

StandInLibrary::StandInLibrary() : module_(LoadLibraryW(L"Brevanix.dll")) {
  if (module_ != nullptr) classlib::SetResourceModule(module_);
}

StandInLibrary::~StandInLibrary() {
  // Reset first, so that lookups no longer use the module when it is freed.
  classlib::SetResourceModule(nullptr);
  if (module_ != nullptr) FreeLibrary(module_);
}
