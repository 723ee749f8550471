#pragma once

#include <windows.h>

#include <commctrl.h>

#include "classlib/window.h"

namespace classlib {

// A tab control (WC_TABCONTROL) driven by its messages. Attach it to a
// dialog's control with Dialog::BindControl or SubclassDlgItem. The window's
// thread uses it.
class TabControl : public Window {
 public:
  // Inserts a tab with that text at index; returns its index or -1.
  int InsertItem(int index, const wchar_t* text);
  bool DeleteAllItems();
  int GetItemCount() const;
  // The selected tab or -1.
  int GetCurSel() const;
  // Selects a tab without sending TCN_SELCHANGING / TCN_SELCHANGE; returns the
  // previous selection or -1.
  int SetCurSel(int index);
  bool GetItemRect(int index, RECT* rect) const;
  // Turns a window rectangle into the display area (larger = false) or back.
  void AdjustRect(bool larger, RECT* rect) const;
};

}  // namespace classlib
