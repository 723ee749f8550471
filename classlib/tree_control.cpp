/*
 * Drives a tree view by sending it one message per call; items, texts and selection live in the
 * control and nothing is cached here. Insertions and item queries fill a structure whose mask
 * names the members that count, while simpler calls pass the item handle itself as a parameter. An
 * item handle is good only until its item is deleted.
 */
#include "classlib/tree_control.h"

#include <vector>

namespace classlib {

HTREEITEM TreeControl::InsertItem(const wchar_t* text, LPARAM data, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<wchar_t*>(text);
  insert.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

bool TreeControl::DeleteItem(HTREEITEM item) {
  return SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)) != 0;
}

bool TreeControl::DeleteAllItems() {
  // Deleting the root handle takes all the items with it.
  return SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)) != 0;
}

UINT TreeControl::GetCount() const { return static_cast<UINT>(SendMessageW(Handle(), TVM_GETCOUNT, 0, 0)); }

HTREEITEM TreeControl::GetNextItem(HTREEITEM item, UINT code) const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

LPARAM TreeControl::GetItemData(HTREEITEM item) const {
  TVITEMW query = {};
  query.mask = TVIF_PARAM;
  query.hItem = item;
  // A failed query gives 0, which a caller cannot tell from an item whose stored value is 0.
  if (SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)) == 0) return 0;
  return query.lParam;
}

bool TreeControl::SetItemData(HTREEITEM item, LPARAM data) {
  TVITEMW change = {};
  // Only the value is named in the mask, so text and state stay as they are.
  change.mask = TVIF_PARAM;
  change.hItem = item;
  change.lParam = data;
  return SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)) != 0;
}

std::wstring TreeControl::GetItemText(HTREEITEM item) const {
  // Room for 259 characters and the terminator; a longer text copied into this buffer is cut.
  std::vector<wchar_t> buffer(260, L'\0');
  TVITEMW query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = buffer.data();
  query.cchTextMax = static_cast<int>(buffer.size());
  if (SendMessageW(Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)) == 0) return std::wstring();
  // The control may hand back its own buffer instead of filling ours.
  const wchar_t* text = query.pszText != nullptr ? query.pszText : buffer.data();
  buffer.back() = L'\0';
  return std::wstring(text);
}

UINT TreeControl::GetItemState(HTREEITEM item, UINT mask) const {
  return static_cast<UINT>(SendMessageW(Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
}

bool TreeControl::SelectItem(HTREEITEM item) {
  return SendMessageW(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
}

bool TreeControl::Expand(HTREEITEM item, UINT action) {
  return SendMessageW(Handle(), TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)) != 0;
}

bool TreeControl::EnsureVisible(HTREEITEM item) {
  // The control answers non-zero only if it scrolled without expanding anything, so false also
  // comes back for an item already in view.
  return SendMessageW(Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)) != 0;
}

bool TreeControl::GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const {
  // The item goes in through the rectangle's first bytes.
  *reinterpret_cast<HTREEITEM*>(rect) = item;
  // Fails for an item that is not shown, such as one under a collapsed parent; the rectangle then
  // holds no usable coordinates.
  return SendMessageW(Handle(), TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(rect)) != 0;
}

HTREEITEM TreeControl::HitTest(POINT point, UINT* flags) const {
  TVHITTESTINFO info = {};
  info.pt = point;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  // Set also when no item was hit: a point below the last item gives nullptr and TVHT_NOWHERE.
  if (flags != nullptr) *flags = info.flags;
  return item;
}

int TreeControl::GetItemHeight() const { return static_cast<int>(SendMessageW(Handle(), TVM_GETITEMHEIGHT, 0, 0)); }

int TreeControl::SetItemHeight(int height) {
  // The answer is the previous height, so a caller can put it back later.
  return static_cast<int>(SendMessageW(Handle(), TVM_SETITEMHEIGHT, static_cast<WPARAM>(height), 0));
}

COLORREF TreeControl::SetBkColor(COLORREF colour) {
  return static_cast<COLORREF>(SendMessageW(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)));
}

int TreeControl::SetIndent(int indent) {
  return static_cast<int>(SendMessageW(Handle(), TVM_SETINDENT, static_cast<WPARAM>(indent), 0));
}

}  // namespace classlib
