#include "classlib/dialog.h"

#include "classlib/resource_module.h"

namespace classlib {

namespace {

// The system's dialog window class.
constexpr const wchar_t* kDialogClass = L"#32770";

}  // namespace

Dialog::Dialog(UINT templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

INT_PTR Dialog::DoModal() {
  HINSTANCE module = ResourceModule();
  if (FindResourceW(module, MAKEINTRESOURCEW(templateId_), RT_DIALOG) == nullptr) {
    return -1;
  }
  CreationHook hook(*this, kDialogClass);
  return DialogBoxParamW(module, MAKEINTRESOURCEW(templateId_), parent_, &Dialog::DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

void Dialog::EndDialog(INT_PTR result) {
  if (Handle() != nullptr) ::EndDialog(Handle(), result);
}

LRESULT Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDOK:
        OnOK();
        return 0;
      case IDCANCEL:
        OnCancel();
        return 0;
      default:
        break;
    }
  }
  return Window::WindowProc(message, wParam, lParam);
}

// Every message reaches the object through WindowProc first. WM_INITDIALOG is
// answered here because its result travels through the dialog procedure.
INT_PTR CALLBACK Dialog::DialogProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  return reinterpret_cast<Dialog*>(lParam)->OnInitDialog();
}

}  // namespace classlib
