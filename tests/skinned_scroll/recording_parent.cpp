/*
 * Shows a popup window for controls under test and stores what they send it, so a test can compare
 * the trace afterwards. Procedure finds the object through the window's user data and passes
 * messages to the private Handle, which sorts them into scrolls and notices and answers from the
 * public fields. Set onScroll, ctlColorBrush and notifyResult before the messages they should
 * affect, since each message is answered at once.
 */
#include "recording_parent.h"

#include <commctrl.h>

#include <cwchar>

namespace {

constexpr wchar_t kClassName[] = L"SkinnedScrollTestParent";

bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

}  // namespace

RecordingParent::RecordingParent(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  // The class name is shared, so registering fails for a second parent in the process; the result
  // is ignored because the existing class serves just as well.
  RegisterClassExW(&windowClass);
  // Passing `this` lets Procedure fill window_ at WM_NCCREATE, before this call returns, so
  // messages sent during creation already find their object.
  window_ = CreateWindowExW(WS_EX_TOPMOST, kClassName, L"parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
                            height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  UpdateWindow(window_);
}

RecordingParent::~RecordingParent() { Destroy(); }

void RecordingParent::Destroy() {
  if (window_ == nullptr) return;
  HWND window = window_;
  // Cleared first, so the destructor returns at once after an explicit Destroy.
  window_ = nullptr;
  DestroyWindow(window);
}

// Looks through notices only: scroll messages are kept in scrolls and count as 0 here. notifyCode
// matters for WM_NOTIFY alone.
std::int32_t RecordingParent::Count(UINT message, UINT notifyCode) const {
  std::int32_t count = 0;
  for (const ChildNotice& notice : notices) {
    if (notice.message == message && (message != WM_NOTIFY || notice.notifyCode == notifyCode)) ++count;
  }
  return count;
}

LRESULT CALLBACK RecordingParent::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<RecordingParent*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* parent = reinterpret_cast<RecordingParent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE find no object yet and get default handling.
  if (parent == nullptr || message == WM_NCDESTROY) return DefWindowProcW(window, message, wParam, lParam);
  return parent->Handle(message, wParam, lParam);
}

LRESULT RecordingParent::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL || message == WM_HSCROLL) {
    ScrollNotice notice;
    notice.message = message;
    notice.code = LOWORD(wParam);
    // The high word is read as signed: 0xFFFB becomes -5, not 65531.
    notice.position = static_cast<std::int16_t>(HIWORD(wParam));
    notice.from = reinterpret_cast<HWND>(lParam);
    notice.tick = GetTickCount();
    scrolls.push_back(notice);
    // The callback gets the local copy, which stays valid if a nested scroll message makes the
    // vector grow.
    if (onScroll) onScroll(notice);
    return 0;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    notices.push_back({message, header->code, header->hwndFrom});
    if (header->code == TVN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
      if (info->item.mask & TVIF_TEXT) {
        std::swprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), L"row %d",
                      static_cast<int>(info->item.lParam));
      }
      return 0;
    }
    return notifyResult;
  }
  if (IsCtlColor(message)) {
    notices.push_back({message, 0, reinterpret_cast<HWND>(lParam)});
    return reinterpret_cast<LRESULT>(ctlColorBrush);
  }
  if (message == WM_DRAWITEM) {
    notices.push_back({message, 0, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem});
    return TRUE;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}
