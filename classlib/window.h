#pragma once

#include <windows.h>

namespace classlib {

// One object per window handle. The object takes over the window's procedure
// (subclassing), so every message reaches the virtual WindowProc, where a
// derived class handles what it needs in a switch and passes the rest to
// DefaultProc, which runs the window's original procedure.
//
// The object does not own the window: destroying the window detaches it
// (OnFinalMessage then runs), and destroying the object first hands the window
// back to its original procedure.
class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return handle_; }

  // The object attached to a handle, or nullptr.
  static Window* FromHandle(HWND handle);

  // Attaches this object to an existing window (a control of a dialog, for
  // example). Fails when this object or the window is already attached.
  bool Subclass(HWND handle);
  // Gives the window back its original procedure; returns the handle.
  HWND Unsubclass();

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Runs after the window's last message, once the handle is detached; an
  // object that lives on the heap for its window's lifetime can delete itself.
  virtual void OnFinalMessage() {}

 private:
  friend class CreationHook;
  static LRESULT CALLBACK RouteMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  WNDPROC originalProc_ = nullptr;
};

// Attaches a window object to the next window of the given class that the
// calling thread creates while the hook lives, before that window's first
// message. Windows that the system creates on our behalf (dialogs, for one)
// would otherwise run their creation messages before we could attach.
class CreationHook {
 public:
  CreationHook(Window& window, const wchar_t* className);
  ~CreationHook();
  CreationHook(const CreationHook&) = delete;
  CreationHook& operator=(const CreationHook&) = delete;

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

  Window& window_;
  const wchar_t* className_;
  HHOOK hook_ = nullptr;
  CreationHook* outer_ = nullptr;
};

}  // namespace classlib
