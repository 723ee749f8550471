/*
 * Creates a child window that relays the parent notifications it receives to its own parent and
 * leaves other messages to Windows; its window class is registered on first use.
 */
#include "scroll_clip_window.h"

#include "classlib/resource_module.h"
#include "parent_notifications.h"

namespace {

constexpr wchar_t kClassName[] = L"BrevanixScrollClip";

LRESULT CALLBACK ClipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsParentNotification(message)) return RelayToParent(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterClipClass() {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  // Registering the same name again for this module would fail, so a class that already exists
  // counts as success.
  if (GetClassInfoExW(classlib::CodeModule(), kClassName, &existing)) return true;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = ClipProcedure;
  windowClass.hInstance = classlib::CodeModule();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

HWND CreateScrollClipWindow(HWND parent, std::int32_t id) {
  if (!RegisterClipClass()) return nullptr;
  // Made visible but 0 by 0 in size, so nothing shows until the caller gives it a place.
  return CreateWindowExW(0, kClassName, L"LIMIT", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), classlib::CodeModule(), nullptr);
}
