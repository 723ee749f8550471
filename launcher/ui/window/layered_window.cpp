/*
 * Layering calls go through addresses looked up in User32 at run time, and a helper changes window
 * style bits. Each function reports failure as false and leaves the cause in the thread's last
 * error for its caller to read at once.
 */
#include "layered_window.h"

namespace {

// Resolves `name` in User32 for one call; the library is freed afterwards.
class User32Function {
 public:
  explicit User32Function(const char* name) : library_(LoadLibraryW(L"User32.DLL")) {
    if (library_ != nullptr) address_ = GetProcAddress(library_, name);
  }
  ~User32Function() {
    if (library_ == nullptr) return;
    // The caller reads the failed call's code after this: keep it.
    const DWORD error = GetLastError();
    FreeLibrary(library_);
    SetLastError(error);
  }
  User32Function(const User32Function&) = delete;
  User32Function& operator=(const User32Function&) = delete;

  template <typename Function>
  Function As() const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address_));
  }

 private:
  HMODULE library_;
  FARPROC address_ = nullptr;
};

}  // namespace

bool CallUpdateLayeredWindow(HWND window, HDC screen, POINT* destination, SIZE* size, HDC source,
                             POINT* sourcePoint, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
  using Update = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);
  User32Function function("UpdateLayeredWindow");
  Update update = function.As<Update>();
  if (update == nullptr) return false;
  // The call finishes before the local object's destructor releases the library, so the address
  // stays valid throughout.
  return update(window, screen, destination, size, source, sourcePoint, key, blend, flags) != FALSE;
}

bool CallSetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags) {
  using SetAttributes = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
  User32Function function("SetLayeredWindowAttributes");
  SetAttributes set = function.As<SetAttributes>();
  if (set == nullptr) return false;
  return set(window, key, alpha, flags) != FALSE;
}

bool ChangeWindowLong(HWND window, int index, LONG_PTR remove, LONG_PTR add) {
  // Zero can be a real style value as well as the failure result. Clearing the last error first
  // lets a nonzero code afterwards mean failure.
  SetLastError(0);
  const LONG_PTR style = GetWindowLongPtrW(window, index);
  if (style == 0 && GetLastError() != 0) return false;
  SetLastError(0);
  // Removal comes before adding, so a bit named in both ends up set: style 5, remove 1, add 8
  // gives 12.
  const LONG_PTR previous = SetWindowLongPtrW(window, index, (style & ~remove) | add);
  // The previous value is 0 when the window had no such bits, which still counts as success if no
  // error was set.
  return previous != 0 || GetLastError() == 0;
}
