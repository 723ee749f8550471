#pragma once

#include <windows.h>

#include "classlib/window.h"
#include "classlib/window_family.h"

namespace classlib {

// A dialog made from a template, found in the resource lookup order (the
// resource module first, then the program). The object is attached from the
// dialog's first message on, so a derived class sees WM_CREATE (OnCreate)
// before WM_INITDIALOG (OnInitDialog).
//
// DoModal runs the dialog with this layer's own modal loop on the calling
// thread, any thread, and nests (a modal dialog may run another). Without a
// parent, a dialog raised on the application's main window's thread comes
// above the front-most dialog of the main window's family (the main window
// and the windows it owns: the innermost one in use); on any other thread it
// has no owner and is brought to the front when it appears. While it runs,
// every window of its owner's family is disabled, so the player can act on
// none of the windows behind it. The loop gives key messages to the dialog
// that holds the focus (see dialog_keys.h), the modeless ones included.
//
// Ending a dialog whose modal loop has others running above it on the same
// thread ends those too, with IDCANCEL, since its loop can only return once
// theirs have; a DoModal started while that happens returns IDCANCEL at once.
// Create makes a modeless dialog, for example a page inside a tab control.
//
// A top-level dialog keeps the windows it owns in front of it: after any
// change of its place in the order, those that lie behind it come back right
// in front of it (see KeepOwnedWindowsAbove).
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
  // could not be created. 0 when the dialog was destroyed without ending or
  // the loop met WM_QUIT (which it posts again for the loop beneath).
  INT_PTR DoModal();
  // A modeless dialog as a child or an owned window of `parent`.
  bool Create(HWND parent);
  bool Create(UINT templateId, HWND parent);
  // Ends the modal run (on the dialog's thread) with `result`: the dialog
  // goes off the screen at once, the windows it disabled are enabled again,
  // and the loop returns. Ends a modeless dialog as the system does.
  void EndDialog(INT_PTR result);

  UINT TemplateId() const { return templateId_; }

  // A key message for this dialog or one of its controls, offered before
  // the dialog's own keyboard handling (see dialog_keys.h); true when the
  // dialog has handled it, which then goes no further.
  virtual bool PreTranslateKey(const MSG& message);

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
  // Runs the thread's messages until the dialog has ended or is gone.
  void RunModalLoop(HWND handle);
  // The end of one modal run: result kept, windows enabled, dialog hidden.
  void FinishModal(INT_PTR result);

  UINT templateId_;
  HWND parent_;
  bool bringToFront_ = false;
  bool ended_ = false;
  bool runningModal_ = false;
  INT_PTR result_ = 0;
  HWND owner_ = nullptr;
  DisabledFamily disabledFamily_;
};

}  // namespace classlib
