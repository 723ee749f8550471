#pragma once

#include <windows.h>

#include "classlib/window.h"

namespace classlib {

// A dialog made from a template, found in the resource lookup order (the
// resource module first, then the program). The object is attached from the
// dialog's first message on, so a derived class sees WM_CREATE (OnCreate)
// before WM_INITDIALOG (OnInitDialog).
//
// DoModal runs the dialog with its own modal loop on the calling thread, any
// thread, and nests (a modal dialog may run another). Without a parent the
// dialog is owned by the application's main window when it runs on that
// window's thread; on any other thread it has no owner and is brought to the
// front when it appears. Create makes a modeless dialog, for example a page
// inside a tab control.
//
// Derived classes override DoDataExchange (bind their controls with
// BindControl), OnInitDialog (call Dialog::OnInitDialog first), OnOK and
// OnCancel, and handle further messages in WindowProc (calling
// Dialog::WindowProc for the rest). The object and the dialog belong to the
// thread that runs it.
class Dialog : public Window {
 public:
  explicit Dialog(UINT templateId, HWND parent = nullptr);

  // The dialog's result, or -1 when the template is missing or the dialog
  // could not be created.
  INT_PTR DoModal();
  // A modeless dialog as a child or an owned window of `parent`.
  bool Create(HWND parent);
  bool Create(UINT templateId, HWND parent);
  void EndDialog(INT_PTR result);

  UINT TemplateId() const { return templateId_; }

 protected:
  // Binds the controls (runs inside Dialog::OnInitDialog).
  virtual void DoDataExchange() {}
  // Attaches a control object to the control with that id.
  bool BindControl(Window& control, UINT id) { return control.SubclassDlgItem(id, Handle()); }

  // TRUE lets the system give the focus to the first control.
  virtual BOOL OnInitDialog();
  // Enter (IDOK) and Esc or the close command (IDCANCEL).
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
  HWND ChooseOwner() const;

  UINT templateId_;
  HWND parent_;
  bool bringToFront_ = false;
  bool ended_ = false;
};

}  // namespace classlib
