#include "process_windows.h"

namespace {

struct WindowSearch {
  DWORD process;
  const wchar_t* title;
  HWND found;
};

}  // namespace

HWND FindProcessWindow(DWORD processId, const wchar_t* title) {
  WindowSearch search = {processId, title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<WindowSearch*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        if (owner == s->process && IsWindowVisible(window) && lstrcmpW(text, s->title) == 0) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
