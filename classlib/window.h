#pragma once

#include <windows.h>

#include <commctrl.h>

#include "classlib/command_routes.h"

namespace classlib {

// One object per window handle. The object takes over the window's procedure
// (subclassing), so every message reaches the virtual WindowProc, where a
// derived class handles what it needs in a switch and passes the rest to
// Window::WindowProc. That base dispatches the common messages to virtual
// handlers (OnCreate, OnCommand, OnNotify, OnCtlColor) and sends the rest to
// DefaultProc, which runs the window's original procedure.
//
// Notifications that a child sends to its parent (WM_NOTIFY, WM_CTLCOLOR*,
// WM_DRAWITEM) are first offered back to the child's own object through
// OnReflectedMessage, so a control handles its own drawing and notifications;
// what the child leaves goes to the parent's handlers. Any window of this
// layer reflects, also a plain container window between the control and the
// dialog.
//
// The handle map is shared by all threads (worker threads show their own
// windows) and lives outside the window, so the window's user-data slot stays
// free for whoever owns the window class. An object and its window are used
// by the thread that created the window.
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

  // Creates a window of a class registered by this layer (no class style, no
  // background brush) or of the named class, attached to this object before
  // its first message.
  bool Create(const wchar_t* className, const wchar_t* windowName, DWORD style, DWORD exStyle,
              const RECT& rect, HWND parent, UINT id);
  // The class that Create uses when given no class name.
  static const wchar_t* DefaultClassName();

  // Attaches this object to an existing window (a control of a dialog, for
  // example). Fails when this object or the window is already attached.
  // PreSubclassWindow runs once the handle is known, before the first
  // message reaches the object.
  bool Subclass(HWND handle);
  // Subclass of the control with that id in a dialog.
  bool SubclassDlgItem(UINT id, HWND dialog);
  // Gives the window back its original procedure; returns the handle.
  HWND Unsubclass();

  // The command and notification handlers that the default OnCommand and
  // OnNotify run.
  CommandRoutes& Routes() { return routes_; }

  // DestroyWindow; false when there is no window.
  bool Destroy();
  // Centres the window on its owner or parent, or on the work area.
  void CenterWindow();

 protected:
  // Handle the messages you need in a switch; call Window::WindowProc (or the
  // base class's) for everything else.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's original procedure (or DefWindowProc).
  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

  virtual void PreSubclassWindow() {}
  // WM_CREATE: 0 goes on, -1 stops the creation. The default runs the
  // original procedure.
  virtual int OnCreate(CREATESTRUCTW* create);
  // WM_COMMAND from a control, a menu or an accelerator; return true when
  // handled (the message is then answered with 0). The default runs the
  // handler listed in Routes().
  virtual bool OnCommand(UINT id, UINT code, HWND control);
  // WM_NOTIFY that the sending control left alone; return true when handled
  // and store the answer in *result. The default runs the handler listed in
  // Routes().
  virtual bool OnNotify(UINT id, NMHDR* header, LRESULT* result);
  // WM_CTLCOLOR* with the kind as CTLCOLOR_* (CTLCOLOR_STATIC, ...). The
  // default offers the message to the child first and else runs the original
  // procedure; an override takes that result first by calling the base.
  virtual HBRUSH OnCtlColor(HDC dc, HWND child, UINT kind);
  // A control's own notification, reflected by its parent: WM_NOTIFY,
  // WM_CTLCOLOR* or WM_DRAWITEM with the parent's wParam and lParam. Return
  // true when handled and store the answer in *result (the brush for
  // WM_CTLCOLOR*, TRUE for WM_DRAWITEM).
  virtual bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Runs after the window's last message, once the handle is detached; an
  // object that lives on the heap for its window's lifetime can delete itself.
  virtual void OnFinalMessage() {}

 private:
  friend class CreationHook;
  static LRESULT CALLBACK RouteMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
  bool Attach(HWND handle);
  // Offers a child's notification to the child's object.
  static bool ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  HWND handle_ = nullptr;
  WNDPROC originalProc_ = nullptr;
  CommandRoutes routes_;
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
