#pragma once

#include <windows.h>

#include "classlib/window.h"

namespace classlib {

// A dialog made from a template of the resource module. DoModal runs it on the
// calling thread and returns the value given to EndDialog.
//
// Derived classes override OnInitDialog, OnOK and OnCancel, and handle further
// messages in WindowProc (calling Dialog::WindowProc for the rest).
class Dialog : public Window {
 public:
  explicit Dialog(UINT templateId, HWND parent = nullptr);

  // The dialog's result, or -1 when the template is missing or the dialog
  // could not be created.
  INT_PTR DoModal();
  void EndDialog(INT_PTR result);

  UINT TemplateId() const { return templateId_; }

 protected:
  // TRUE lets the system give the focus to the first control.
  virtual BOOL OnInitDialog() { return TRUE; }
  // Enter (IDOK) and Esc or the close command (IDCANCEL).
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

  UINT templateId_;
  HWND parent_;
};

}  // namespace classlib
