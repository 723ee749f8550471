/*
 * Turns calls on a tab control into messages sent to the attached window and casts the answers
 * back. Nothing is cached here, so results reflect the control's state at the time of the call.
 */
#include "classlib/tab_control.h"

namespace classlib {

int TabControl::InsertItem(int index, const wchar_t* text) {
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  // The structure also serves for reading text back, hence its non-const pointer; an insertion
  // only reads the text.
  item.pszText = const_cast<wchar_t*>(text);
  return static_cast<int>(
      SendMessageW(Handle(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

bool TabControl::DeleteAllItems() { return SendMessageW(Handle(), TCM_DELETEALLITEMS, 0, 0) != 0; }

int TabControl::GetItemCount() const { return static_cast<int>(SendMessageW(Handle(), TCM_GETITEMCOUNT, 0, 0)); }

int TabControl::GetCurSel() const { return static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)); }

int TabControl::SetCurSel(int index) {
  return static_cast<int>(SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

bool TabControl::GetItemRect(int index, RECT* rect) const {
  return SendMessageW(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)) != 0;
}

void TabControl::AdjustRect(bool larger, RECT* rect) const {
  SendMessageW(Handle(), TCM_ADJUSTRECT, larger ? TRUE : FALSE, reinterpret_cast<LPARAM>(rect));
}

}  // namespace classlib
