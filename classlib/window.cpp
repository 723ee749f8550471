#include "classlib/window.h"

#include <mutex>
#include <unordered_map>

namespace classlib {

namespace {

// Handle to object, for every thread: worker threads show their own windows.
class HandleMap {
 public:
  Window* Find(HWND handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(handle);
    return it == map_.end() ? nullptr : it->second;
  }
  bool Add(HWND handle, Window* window) {
    std::lock_guard<std::mutex> lock(mutex_);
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

}  // namespace

Window::~Window() { Unsubclass(); }

Window* Window::FromHandle(HWND handle) { return Handles().Find(handle); }

bool Window::Subclass(HWND handle) {
  if (handle_ != nullptr || handle == nullptr || !IsWindow(handle)) return false;
  if (!Handles().Add(handle, this)) return false;
  handle_ = handle;
  originalProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::RouteMessage)));
  return true;
}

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

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(message, wParam, lParam);
}

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (originalProc_ != nullptr) return CallWindowProcW(originalProc_, handle_, message, wParam, lParam);
  return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK Window::RouteMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FromHandle(handle);
  if (window == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
  if (message != WM_NCDESTROY) return window->WindowProc(message, wParam, lParam);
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
  t_activeHook = outer_;
}

LRESULT CALLBACK CreationHook::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  CreationHook* hook = t_activeHook;
  if (code == HCBT_CREATEWND && hook != nullptr && hook->window_.Handle() == nullptr) {
    HWND created = reinterpret_cast<HWND>(wParam);
    wchar_t className[64] = {};
    GetClassNameW(created, className, 64);
    if (lstrcmpiW(className, hook->className_) == 0) hook->window_.Subclass(created);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace classlib
