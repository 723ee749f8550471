#include "classlib/dialog.h"

#include "classlib/application.h"
#include "classlib/resource_module.h"

namespace classlib {

namespace {

// The system's dialog window class.
constexpr const wchar_t* kDialogClass = L"#32770";

}  // namespace

Dialog::Dialog(UINT templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

HWND Dialog::ChooseOwner() const {
  if (parent_ != nullptr) return parent_;
  HWND main = Application::MainWindow();
  if (main != nullptr && IsWindow(main) && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) {
    return main;
  }
  return nullptr;
}

// The system's dialog box loop is the modal loop: it runs on whichever thread
// calls it, disables the owner while it runs and nests.
INT_PTR Dialog::DoModal() {
  HINSTANCE module = FindResourceModule(MAKEINTRESOURCEW(templateId_), RT_DIALOG);
  if (module == nullptr || Handle() != nullptr) return -1;
  HWND owner = ChooseOwner();
  bringToFront_ = owner == nullptr;
  ended_ = false;
  CreationHook hook(*this, kDialogClass);
  return DialogBoxParamW(module, MAKEINTRESOURCEW(templateId_), owner, &Dialog::DialogProc,
                         reinterpret_cast<LPARAM>(this));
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
  ended_ = true;
  ::EndDialog(Handle(), result);
}

BOOL Dialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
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
  // A box raised by a worker thread has no owner to come up with: show it
  // now and put it in front of the other windows.
  if (dialog->bringToFront_ && !dialog->ended_ && IsWindow(handle)) {
    ShowWindow(handle, SW_SHOW);
    SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(handle);
  }
  return result;
}

}  // namespace classlib
