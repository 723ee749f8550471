/*
 * Sorts each message once: a control's notification goes up and returns the parent's answer,
 * everything else gets the default handling. Nothing is kept per window, so the class needs no
 * extra bytes.
 */
#include "scroll_clip_window.h"

#include "classlib/resource_module.h"
#include "control_window_class.h"
#include "parent_notifications.h"

namespace {

constexpr wchar_t kClassName[] = L"BrevanixScrollClip";

LRESULT CALLBACK ClipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsParentNotification(message)) return RelayToParent(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Null means that the class or the window could not be created.
HWND CreateScrollClipWindow(HWND parent, std::int32_t id) {
  if (!RegisterControlClass(kClassName, ClipProcedure, 0, 0)) return nullptr;
  // A container for the dialog's keyboard: Tab reaches the wrapped control.
  return CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"LIMIT", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), classlib::CodeModule(), nullptr);
}
