/*
 * Walks a thread's top-level windows until the first visible one of the dialog class, handing it
 * back through the enumeration's parameter.
 */
#include "shown_dialog.h"

HWND FindShownDialog(DWORD threadId) {
  HWND found = nullptr;
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (IsWindowVisible(window) && lstrcmpW(className, L"#32770") == 0) {
          *reinterpret_cast<HWND*>(param) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}
