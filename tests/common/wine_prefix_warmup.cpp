// Started once by the test runner (cmake/wine-env.sh start) right after it
// boots the prefix, with its standard handles on /dev/null, and left running
// until the runner stops the prefix:
//   wine_prefix_warmup.exe READY_FILE
// - It makes the prefix's first use of windows, GDI and fonts, which takes
//   seconds on a new prefix (12 s measured on a loaded machine), so that no
//   test pays for it inside its time-out. READY_FILE is created once that is
//   done.
// - It then stays on the desktop. Wine's desktop process (explorer.exe
//   /desktop) is started by the first program that needs the desktop and
//   ends about a second after the last program leaves it. Started by a test,
//   it inherits that test's standard error, which is CTest's output pipe, and
//   CTest waits for the pipe to close: the test "does not end" while other
//   tests keep the desktop in use. Started from here it inherits /dev/null,
//   and while this program lives no test ever starts another one.
#include <windows.h>

namespace {

// Draws some text in `face` (Latin and Chinese) into a small bitmap.
void DrawTextIn(HDC dc, const wchar_t* face, BYTE charset) {
  LOGFONTW font = {};
  font.lfHeight = -12;
  font.lfCharSet = charset;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  HFONT handle = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(dc, handle);
  // "Aa 宋体 更新" (a Latin sample and Chinese characters the launcher shows).
  static const wchar_t kSample[] = L"Aa \u5b8b\u4f53 \u66f4\u65b0";
  RECT area = {0, 0, 128, 32};
  DrawTextW(dc, kSample, -1, &area, DT_LEFT | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteObject(handle);
}

void WarmWindowsGdiAndFonts() {
  // The desktop window: starts Wine's desktop process from here.
  GetDesktopWindow();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 128, 32);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The launcher's dialogs ask for SimSun (the prefix maps it to a CJK
  // font); the system dialogs use the shell dialog font.
  DrawTextIn(memory, L"SimSun", GB2312_CHARSET);
  DrawTextIn(memory, L"\u5b8b\u4f53", GB2312_CHARSET);
  DrawTextIn(memory, L"MS Shell Dlg", DEFAULT_CHARSET);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // A real window once, as every window test makes one.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  if (window != nullptr) DestroyWindow(window);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  WarmWindowsGdiAndFonts();
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  // Ended by the runner when it stops the prefix (wineserver -k).
  for (;;) {
    MSG message;
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return 0;
    DispatchMessageW(&message);
  }
}
