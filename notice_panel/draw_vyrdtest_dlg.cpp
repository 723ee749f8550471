#include "notice_panel/vyrdtest_dlg.h"

// The library's one export: shows the notice panel on the caller's thread and
// returns when it has closed, about two seconds later.
extern "C" void DrawVyrdtestDlg() {
  CVyrdtestDlg dialog;
  dialog.DoModal();
}
