// The main window's table of UI calls (message 0x464, wParam the entry,
// lParam the argument record): work that another thread hands to the
// window's thread. Records are sent with SendUiCall (private_messages.h), so
// the window runs a record only under the entry this process is sending it to.
#pragma once

#include <windows.h>

#include <cstdint>

namespace classlib {
class Dialog;
}
class CBitmapSlider;

enum UiCall : std::uint32_t {
  kUiRunDialog = 0,
  kUiSetText = 1,
  kUiSetSliderPos = 2,
  kUiShowWindow = 3,
  kUiMoveWindow = 4,
  kUiMessageBox = 5,
  kUiCallFunction = 6,
  kUiEmpty = 7,
};

struct UiRunDialogRecord {
  classlib::Dialog* dialog;
  std::int32_t* result;  // may be null
};
struct UiSetTextRecord {
  HWND window;
  const wchar_t* text;
};
struct UiSetSliderPosRecord {
  CBitmapSlider* slider;
  std::int32_t value;
};
struct UiShowWindowRecord {
  HWND window;
  std::int32_t showCommand;
};
struct UiMoveWindowRecord {
  HWND window;
  std::int32_t x, y, width, height;
};
struct UiMessageBoxRecord {
  HWND window;
  const wchar_t* caption;
  const wchar_t* text;
  UINT type;
};
struct UiCallFunctionRecord {
  void (*function)(void* argument);
  void* argument;
};

// Runs entry `index` with its record on the calling (the window's) thread.
void RunUiCall(std::uint32_t index, void* record);
