#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "classlib/window.h"

namespace classlib {

// A tree-view control (WC_TREEVIEW) driven by its messages. Attach it to a
// dialog's control with Dialog::BindControl or SubclassDlgItem, or create
// one with Window::Create(WC_TREEVIEWW, ...). Derived classes handle the
// control's own notifications (NM_CLICK, TVN_SELCHANGEDW, TVN_GETDISPINFOW,
// ...) in OnReflectedMessage. The window's thread uses it.
class TreeControl : public Window {
 public:
  // Inserts an item; text LPSTR_TEXTCALLBACKW makes the control ask for the
  // text through TVN_GETDISPINFOW. Returns the item or nullptr.
  HTREEITEM InsertItem(const wchar_t* text, LPARAM data, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  bool DeleteItem(HTREEITEM item);
  bool DeleteAllItems();
  UINT GetCount() const;

  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  // TVM_GETNEXTITEM with any TVGN_* code.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;

  LPARAM GetItemData(HTREEITEM item) const;
  bool SetItemData(HTREEITEM item, LPARAM data);
  // The item's text as the control has it (asks TVN_GETDISPINFOW for
  // callback items).
  std::wstring GetItemText(HTREEITEM item) const;
  UINT GetItemState(HTREEITEM item, UINT mask) const;

  bool SelectItem(HTREEITEM item);
  bool Expand(HTREEITEM item, UINT action = TVE_EXPAND);
  bool EnsureVisible(HTREEITEM item);
  // The item's rectangle in client coordinates; textOnly: only its label.
  bool GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const;
  // The item at a client point, or nullptr; flags get the TVHT_* result.
  HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;

  int GetItemHeight() const;
  int SetItemHeight(int height);
  COLORREF SetBkColor(COLORREF colour);
  int SetIndent(int indent);
};

}  // namespace classlib
