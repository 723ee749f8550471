#include "classlib/dialog.h"

#include <algorithm>
#include <vector>

#include "classlib/application.h"
#include "classlib/dialog_keys.h"
#include "classlib/resource_module.h"

namespace classlib {

namespace {

// The system's dialog window class.
constexpr const wchar_t* kDialogClass = L"#32770";

// The dialogs that run modally on this thread, the innermost last.
thread_local std::vector<Dialog*> t_modalRuns;

// Posted by a top-level dialog to itself after its place in the order
// changed: the windows it owns come back in front of it.
UINT KeepOwnedAboveMessage() {
  static const UINT message = RegisterWindowMessageW(L"classlib.KeepOwnedWindowsAbove");
  return message;
}

}  // namespace

Dialog::Dialog(UINT templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

HWND Dialog::ChooseOwner() const {
  if (parent_ != nullptr) return GetAncestor(parent_, GA_ROOT);
  return Application::ModalOwnerOnThisThread();
}

// The dialog is made modeless and run by the loop below rather than by the
// system's dialog box loop: that loop disables only the direct owner and
// gives keys only to its own dialog.
INT_PTR Dialog::DoModal() {
  HINSTANCE module = FindResourceModule(MAKEINTRESOURCEW(templateId_), RT_DIALOG);
  if (module == nullptr || Handle() != nullptr || runningModal_) return -1;
  for (const Dialog* beneath : t_modalRuns) {
    if (beneath->ended_) return IDCANCEL;
  }
  owner_ = ChooseOwner();
  bringToFront_ = owner_ == nullptr;
  ended_ = false;
  result_ = 0;
  // Before the dialog exists, as the system does, so that its set-up
  // already runs with the windows behind it disabled.
  disabledFamily_.Disable(owner_);
  runningModal_ = true;
  t_modalRuns.push_back(this);
  HWND created = nullptr;
  {
    CreationHook hook(*this, kDialogClass);
    created = CreateDialogParamW(module, MAKEINTRESOURCEW(templateId_), owner_, &Dialog::DialogProc,
                                 reinterpret_cast<LPARAM>(this));
  }
  const bool ran = created != nullptr && created == Handle();
  if (ran) {
    if (!ended_) ShowWindow(created, SW_SHOWNORMAL);
    RunModalLoop(created);
  }
  if (!ended_) FinishModal(result_);
  t_modalRuns.erase(std::find(t_modalRuns.begin(), t_modalRuns.end(), this));
  runningModal_ = false;
  if (created != nullptr && IsWindow(created)) DestroyWindow(created);
  return ran ? result_ : -1;
}

void Dialog::RunModalLoop(HWND handle) {
  MSG message;
  while (!ended_ && Handle() == handle) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // The loop beneath (or the thread's own) must see the quit request too.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (RouteDialogKeys(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Dialog::FinishModal(INT_PTR result) {
  result_ = result;
  ended_ = true;
  // The windows behind come back before the dialog goes, so that the
  // activation can return to the owner.
  disabledFamily_.Restore();
  HWND handle = Handle();
  if (handle == nullptr) return;
  const bool wasActive = GetActiveWindow() == handle;
  SetWindowPos(handle, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  if (wasActive && owner_ != nullptr && IsWindow(owner_)) SetActiveWindow(owner_);
  // Wakes the loop when the end came from outside a message of this thread.
  PostMessageW(handle, WM_NULL, 0, 0);
}

bool Dialog::Create(HWND parent) { return Create(templateId_, parent); }

bool Dialog::Create(UINT templateId, HWND parent) {
  HINSTANCE module = FindResourceModule(MAKEINTRESOURCEW(templateId), RT_DIALOG);
  if (module == nullptr || Handle() != nullptr) return false;
  templateId_ = templateId;
  parent_ = parent;
  bringToFront_ = false;
  ended_ = false;
  HWND created = nullptr;
  {
    CreationHook hook(*this, kDialogClass);
    created = CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), parent, &Dialog::DialogProc,
                                 reinterpret_cast<LPARAM>(this));
  }
  return created != nullptr && created == Handle();
}

void Dialog::EndDialog(INT_PTR result) {
  if (Handle() == nullptr) return;
  if (!runningModal_) {
    ended_ = true;
    ::EndDialog(Handle(), result);
    return;
  }
  // The runs above this one on its thread end first, innermost first.
  const auto self = std::find(t_modalRuns.begin(), t_modalRuns.end(), this);
  if (self != t_modalRuns.end()) {
    for (auto above = t_modalRuns.end(); above != self + 1;) {
      --above;
      if (!(*above)->ended_) (*above)->FinishModal(IDCANCEL);
    }
  }
  FinishModal(result);
}

bool Dialog::PreTranslateKey(const MSG&) { return false; }

BOOL Dialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WINDOWPOSCHANGED) {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
    if ((position->flags & SWP_NOZORDER) == 0 && (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_CHILD) == 0) {
      PostMessageW(Handle(), KeepOwnedAboveMessage(), 0, 0);
    }
  } else if (message == KeepOwnedAboveMessage() && message != 0) {
    KeepOwnedWindowsAbove(Handle());
    return 0;
  }
  if (message != WM_COMMAND) return Window::WindowProc(message, wParam, lParam);
  // The dialog's own handlers come first, so a listed IDOK or IDCANCEL
  // replaces OnOK or OnCancel.
  if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
    OnOK();
    return 0;
  }
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
    OnCancel();
    return 0;
  }
  return DefaultProc(message, wParam, lParam);
}

// Every message reaches the object through WindowProc first. WM_INITDIALOG is
// answered here because its result travels through the dialog procedure.
INT_PTR CALLBACK Dialog::DialogProc(HWND handle, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = reinterpret_cast<Dialog*>(lParam);
  BOOL result = dialog->OnInitDialog();
  // A dialog without an owner (a box raised by a worker thread) has no owner
  // to come up with: show it now and put it in front of the other windows.
  if (dialog->bringToFront_ && !dialog->ended_ && IsWindow(handle)) {
    ShowWindow(handle, SW_SHOW);
    SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(handle);
  }
  return result;
}

}  // namespace classlib
