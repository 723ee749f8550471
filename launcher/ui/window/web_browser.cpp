/*
 * Hosts the browser control in a child window and passes page calls on to a view over the
 * control's dispatch interface. CreateControl sets up the apartment, host window, control, view
 * and events in that order; ReleaseControl takes them down again, on WM_DESTROY or in the
 * destructor. Without a view, GetDocument and Navigate return E_POINTER.
 */
#include "web_browser.h"

#include <string>

#include "browser_event_sink.h"
#include "logger.h"

namespace {

// The system's WebBrowser control, by class id, hosted by the system's
// control-hosting window class of atl.dll.
constexpr wchar_t kHostWindowClass[] = L"AtlAxWin";
constexpr wchar_t kWebBrowserClassId[] = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";

using AxWinInit = BOOL(WINAPI*)();
using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);

// atl.dll from the system folder only, never from the launcher's own folder;
// its window class registered once for the process (a second registration
// fails on some systems). Null when the control cannot be hosted.
AxGetControl LoadControlHosting() {
  // The static runs the loading once, and a failure is kept too: later calls get the same null.
  // The library is not freed after success, so the function pointer stays valid.
  static const AxGetControl getControl = []() -> AxGetControl {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // When the buffer is too small, the call returns the size it needs, which the second test
    // catches.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(system) + L"\\atl.dll";
    HMODULE atl = LoadLibraryW(path.c_str());
    if (atl == nullptr) return nullptr;
    const auto init = reinterpret_cast<AxWinInit>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
    const auto get = reinterpret_cast<AxGetControl>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl")));
    if (init == nullptr || get == nullptr || !init()) return nullptr;
    return get;
  }();
  return getControl;
}

}  // namespace

CWebBrowser2::~CWebBrowser2() { ReleaseControl(); }

bool CWebBrowser2::CreateControl(CBrowserEventSink& events) {
  if (Handle() == nullptr || view_ != nullptr) return false;
  const HRESULT apartment = OleInitialize(nullptr);
  // S_FALSE, an apartment already set up on this thread, counts as success and needs its own
  // OleUninitialize; a failed call must not get one.
  apartment_ = SUCCEEDED(apartment);
  const AxGetControl getControl = LoadControlHosting();
  if (getControl == nullptr) {
    LogError() << L"web page: the browser control cannot be hosted";
    return false;
  }
  RECT area = {};
  GetClientRect(Handle(), &area);
  // The host class reads the window text as the control to create, hence the class id in the
  // title's place.
  controlWindow_ = CreateWindowExW(0, kHostWindowClass, kWebBrowserClassId, WS_CHILD | WS_VISIBLE, 0, 0,
                                   area.right, area.bottom, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  IUnknown* control = nullptr;
  IDispatch* dispatch = nullptr;
  if (controlWindow_ == nullptr || FAILED(getControl(controlWindow_, &control)) || control == nullptr ||
      FAILED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || dispatch == nullptr) {
    LogError() << L"web page: the browser control cannot be hosted";
    if (control != nullptr) control->Release();
    ReleaseControl();
    return false;
  }
  // Takes over the reference that getControl added; ReleaseControl gives it back.
  control_ = control;
  view_ = std::make_unique<DispatchBrowserView>(dispatch, Handle());
  dispatch->Release();
  // A failed connection does not fail the creation; events_ then stays null and nothing is
  // disconnected later.
  if (events.Connect(control_)) events_ = &events;
  return true;
}

void CWebBrowser2::UseControl(IDispatch* control) { view_ = std::make_unique<DispatchBrowserView>(control, Handle()); }

HRESULT CWebBrowser2::GetDocument(IDispatch** document) {
  if (view_ == nullptr) {
    *document = nullptr;
    return E_POINTER;
  }
  return view_->GetDocument(document);
}

HRESULT CWebBrowser2::Navigate(const std::wstring& url) {
  return view_ != nullptr ? view_->Navigate(url) : E_POINTER;
}

void CWebBrowser2::ShowWithoutBorders() {
  if (view_ == nullptr) return;
  revealed_ = true;
  view_->ShowWithoutBorders();
}

void CWebBrowser2::FitControlWindow() {
  if (controlWindow_ == nullptr) return;
  RECT area = {};
  GetClientRect(Handle(), &area);
  MoveWindow(controlWindow_, 0, 0, area.right, area.bottom, TRUE);
}

// Clears each member after releasing it, so the destructor's run after WM_DESTROY finds nothing
// left to do.
void CWebBrowser2::ReleaseControl() {
  if (events_ != nullptr) events_->Disconnect();
  events_ = nullptr;
  view_.reset();
  if (control_ != nullptr) control_->Release();
  control_ = nullptr;
  // The hosting window lets the control go; before the apartment ends.
  if (controlWindow_ != nullptr && IsWindow(controlWindow_)) DestroyWindow(controlWindow_);
  controlWindow_ = nullptr;
  if (apartment_) OleUninitialize();
  apartment_ = false;
}

LRESULT CWebBrowser2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      FitControlWindow();
      break;
    case WM_DESTROY:
      // The parent gets WM_DESTROY before its children are destroyed, so the hosting window still
      // exists here.
      ReleaseControl();
      break;
    default:
      break;
  }
  return Window::WindowProc(message, wParam, lParam);
}
