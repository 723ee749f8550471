/*
 * Ties C++ objects to window handles and routes window messages to them. Attaching enters the pair
 * in a map shared by all threads and swaps the window's procedure for RouteMessage, which looks
 * the object up and calls its virtual WindowProc; what nobody handles ends in the original
 * procedure. For a new window, a thread-local creation hook attaches the object while
 * CreateWindowExW is still running. WM_NCDESTROY undoes the attachment and then calls
 * OnFinalMessage.
 */
#include "classlib/window.h"

#include <mutex>
#include <unordered_map>

#include "classlib/resource_module.h"

namespace classlib {

namespace {

// Handle to object, for every thread: worker threads show their own windows.
class HandleMap {
 public:
  Window* Find(HWND handle) {
    // The lock covers the lookup only. Message handlers run after it is released, so they can
    // create or destroy windows and enter the map again without a deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(handle);
    return it == map_.end() ? nullptr : it->second;
  }
  bool Add(HWND handle, Window* window) {
    std::lock_guard<std::mutex> lock(mutex_);
    // emplace leaves an existing entry alone, so a second object for the same window is refused
    // and the first stays attached.
    return map_.emplace(handle, window).second;
  }
  void Remove(HWND handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_.erase(handle);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, Window*> map_;
};

HandleMap& Handles() {
  static HandleMap map;
  return map;
}

// The innermost hook of this thread; hooks nest when a window creates another
// window of the same class while it is being created.
thread_local CreationHook* t_activeHook = nullptr;

constexpr wchar_t kDefaultClass[] = L"ClasslibWindow";

// Registered once per module that links this layer; the procedure is the
// system's default, which the object's subclassing then replaces.
bool RegisterDefaultClass() {
  static std::once_flag once;
  static bool registered = false;
  // The outcome is kept for later callers; a failed registration is not tried again.
  std::call_once(once, [] {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = CodeModule();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kDefaultClass;
    registered = RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  });
  return registered;
}

// The WM_CTLCOLOR* messages are consecutive and in the order of the CTLCOLOR_* values:
// WM_CTLCOLORSTATIC, 0x138, less WM_CTLCOLORMSGBOX, 0x132, gives 6, which is CTLCOLOR_STATIC.
UINT CtlColorKind(UINT message) { return message - WM_CTLCOLORMSGBOX; }

}  // namespace

// Without this the map would keep a pointer to a dead object, and the window's next message would
// go through it.
Window::~Window() { Unsubclass(); }

Window* Window::FromHandle(HWND handle) { return Handles().Find(handle); }

const wchar_t* Window::DefaultClassName() { return kDefaultClass; }

bool Window::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, DWORD exStyle,
                    const RECT& rect, HWND parent, UINT id) {
  if (handle_ != nullptr) return false;
  if (className == nullptr) {
    if (!RegisterDefaultClass()) return false;
    className = kDefaultClass;
  }
  HWND created = nullptr;
  {
    // The inner block ends the hook right after the creation, so that it cannot catch a later
    // window.
    CreationHook hook(*this, className);
    // For a child window the menu parameter carries the control id; for other windows the id is
    // ignored.
    HMENU menu = (style & WS_CHILD) != 0 ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    created = CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent, menu, CodeModule(), nullptr);
  }
  if (created == nullptr) {
    // A creation that failed after the hook attached us (OnCreate said -1)
    // has already detached through WM_NCDESTROY.
    return false;
  }
  return handle_ == created;
}

bool Window::Attach(HWND handle) {
  if (handle_ != nullptr || handle == nullptr || !IsWindow(handle)) return false;
  if (!Handles().Add(handle, this)) return false;
  // The map entry and the handle must be in place before the procedure is swapped, because
  // RouteMessage finds the object through the map and the handlers use handle_.
  handle_ = handle;
  PreSubclassWindow();
  originalProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::RouteMessage)));
  return true;
}

bool Window::Subclass(HWND handle) { return Attach(handle); }

bool Window::SubclassDlgItem(UINT id, HWND dialog) { return Attach(GetDlgItem(dialog, static_cast<int>(id))); }

HWND Window::Unsubclass() {
  HWND handle = handle_;
  if (handle == nullptr) return nullptr;
  // Put the original procedure back only if nobody subclassed the window after
  // us; otherwise RouteMessage keeps forwarding to DefWindowProc for it.
  if (GetWindowLongPtrW(handle, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Window::RouteMessage)) {
    SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc_));
  }
  Handles().Remove(handle);
  handle_ = nullptr;
  originalProc_ = nullptr;
  return handle;
}

// An object that deletes itself in OnFinalMessage is gone when DestroyWindow returns, so nothing
// may touch a member after that call.
bool Window::Destroy() { return handle_ != nullptr && DestroyWindow(handle_); }

void Window::CenterWindow() {
  if (handle_ == nullptr) return;
  RECT own = {};
  GetWindowRect(handle_, &own);
  RECT area = {};
  HWND around = (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(handle_)
                                                                        : GetWindow(handle_, GW_OWNER);
  // A hidden or minimised owner or parent gives no useful position, so the work area is used
  // instead.
  if (around != nullptr && IsWindowVisible(around) && !IsIconic(around)) {
    GetWindowRect(around, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  LONG width = own.right - own.left;
  LONG height = own.bottom - own.top;
  // In an area from 0 to 1000, a window 400 wide starts at 300; one 1200 wide starts at -100 and
  // sticks out equally on both sides.
  POINT place = {area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
  // The place was worked out in screen coordinates, but SetWindowPos takes a child's position
  // relative to its parent's client area.
  if ((GetWindowLongPtrW(handle_, GWL_STYLE) & WS_CHILD) != 0) ScreenToClient(GetParent(handle_), &place);
  SetWindowPos(handle_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    case WM_COMMAND:
      if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = 0;
      // The order matters: the control's own object is asked first, this window's handlers only if
      // it declines, and the original procedure only if both do.
      if (header != nullptr && ReflectToChild(header->hwndFrom, message, wParam, lParam, &result)) return result;
      if (header != nullptr && OnNotify(static_cast<UINT>(header->idFrom), header, &result)) return result;
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(
          OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), CtlColorKind(message)));
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      LRESULT result = 0;
      // For a menu, hwndItem holds a menu handle and not a window, so there is no child to ask.
      if (item != nullptr && item->CtlType != ODT_MENU &&
          ReflectToChild(item->hwndItem, message, wParam, lParam, &result)) {
        return result;
      }
      break;
    }
    default:
      break;
  }
  return DefaultProc(message, wParam, lParam);
}

int Window::OnCreate(CREATESTRUCTW* create) {
  return static_cast<int>(DefaultProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(create)));
}

bool Window::OnCommand(UINT id, UINT code, HWND) { return routes_.RouteCommand(id, code); }

bool Window::OnNotify(UINT id, NMHDR* header, LRESULT* result) { return routes_.RouteNotify(id, header, result); }

HBRUSH Window::OnCtlColor(HDC dc, HWND child, UINT kind) {
  // Reverses CtlColorKind, so kind 6 becomes WM_CTLCOLORSTATIC again for the child and the
  // original procedure.
  UINT message = WM_CTLCOLORMSGBOX + kind;
  LRESULT result = 0;
  // A dialog's own background (child is the dialog itself) is not reflected.
  if (child != handle_ && ReflectToChild(child, message, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(child), &result)) {
    return reinterpret_cast<HBRUSH>(result);
  }
  return reinterpret_cast<HBRUSH>(
      DefaultProc(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)));
}

bool Window::OnReflectedMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

bool Window::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  Window* target = child != nullptr ? FromHandle(child) : nullptr;
  // A child without an object counts as not handled, which leaves the message to the parent.
  return target != nullptr && target->OnReflectedMessage(message, wParam, lParam, result);
}

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The stored value may be a special handle for ANSI and Unicode conversion instead of a plain
  // address, so it must go through CallWindowProcW.
  if (originalProc_ != nullptr) return CallWindowProcW(originalProc_, handle_, message, wParam, lParam);
  return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK Window::RouteMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FromHandle(handle);
  if (window == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
  if (message != WM_NCDESTROY) return window->WindowProc(message, wParam, lParam);
  // The object stays attached while it handles this last message, since the handlers and
  // DefaultProc need handle_. OnFinalMessage comes last because it may delete the object; after it
  // only the local result is used.
  LRESULT result = window->WindowProc(message, wParam, lParam);
  window->Unsubclass();
  window->OnFinalMessage();
  return result;
}

CreationHook::CreationHook(Window& window, const wchar_t* className)
    : window_(window), className_(className), outer_(t_activeHook) {
  hook_ = SetWindowsHookExW(WH_CBT, &CreationHook::HookProc, nullptr, GetCurrentThreadId());
  t_activeHook = this;
}

CreationHook::~CreationHook() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  // Restores the hook that was active before, so nested hooks must end in the reverse order of
  // their construction.
  t_activeHook = outer_;
}

LRESULT CALLBACK CreationHook::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  CreationHook* hook = t_activeHook;
  // The handle test limits a hook to one window. With nested hooks this procedure runs once for
  // each of them on the same creation; the first run attaches the innermost object and the test
  // stops the others.
  if (code == HCBT_CREATEWND && hook != nullptr && hook->window_.Handle() == nullptr) {
    HWND created = reinterpret_cast<HWND>(wParam);
    wchar_t className[64] = {};
    GetClassNameW(created, className, 64);
    // Class names ignore case, so the comparison does too.
    if (lstrcmpiW(className, hook->className_) == 0) hook->window_.Attach(created);
  }
  // A non-zero answer to HCBT_CREATEWND would stop the creation, so the decision is left to the
  // next hook.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace classlib
