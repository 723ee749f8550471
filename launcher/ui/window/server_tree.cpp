/*
 * Keeps the server rows of a tree-view control and paints them through an off-screen bitmap, whose
 * black pixels are left out when it is copied to the window. Setup prepares the control, then
 * InsertItem adds records whose texts the control asks for later by notification. That request is
 * also the moment when a remembered selection is put back. Painting finds records through the row
 * map, while lookups and notifications use the pointer stored in the row itself. Mouse messages
 * only change the hovered row and ask for a repaint.
 */
#include "server_tree.h"

#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "classlib/device_context.h"
#include "classlib/resource_module.h"
#include "classlib/text.h"
#include "control_container.h"
#include "resource_ids.h"
#include "layered_window.h"
#include "round_trip_display.h"
#include "sk_scroll_wnd.h"

namespace {

// Holds only from subclassing until Setup replaces it with kItemHeight.
constexpr int kSubclassItemHeight = 25;
constexpr int kItemHeight = 28;
// The copy onto the screen leaves these pixels out: what was not drawn.
constexpr COLORREF kSeeThrough = RGB(0, 0, 0);

// A positive height asks for a character cell 14 units high, internal leading included; a negative
// one would give larger letters.
HFONT CreateNameFont() {
  LOGFONTW font = {};
  font.lfHeight = 14;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = FF_SWISS;
  wcscpy(font.lfFaceName, L"宋体");
  return CreateFontIndirectW(&font);
}

// A plain copy, so black pixels inside a strip become see-through as well once the buffer goes to
// the window. The source context lasts only for this call, because a bitmap can be selected into
// just one context at a time.
void CopyBitmap(HDC target, const classlib::Bitmap& bitmap, int x, int top) {
  const SIZE size = bitmap.Size();
  classlib::MemoryDC source(target);
  source.Select(bitmap.Get());
  BitBlt(target, x, top, size.cx, size.cy, source.Get(), 0, 0, SRCCOPY);
}

}  // namespace

RvServerTree::RvServerTree() : nameFont_(CreateNameFont()) {}

RvServerTree::~RvServerTree() = default;

void RvServerTree::PreSubclassWindow() {
  SetItemHeight(kSubclassItemHeight);
  TreeControl::PreSubclassWindow();
}

bool RvServerTree::Setup(const RECT& rect, ITreeCtrlSink* sink) {
  SetItemHeight(kItemHeight);
  // The lines have to go for the new style to work: a tree view ignores full-row selection while
  // it has lines.
  ChangeWindowLong(Handle(), GWL_STYLE, TVS_HASBUTTONS | TVS_HASLINES, TVS_FULLROWSELECT);
  sink_ = sink;
  SetBkColor(kKeyColour);
  MoveWindow(Handle(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  // The row pictures are made once here and kept: painting runs for every
  // probe result of every server.
  rowBitmap_.LoadFromResource(IDB_TREE_ROW);
  hoverBitmap_.LoadFromResource(IDB_TREE_ROW_HOVER);
  selectedBitmap_.LoadFromResource(IDB_TREE_ROW_SELECTED);
  // The skinned scroll bars around the list; the frame owns the skin and
  // frees itself when its window goes.
  if (HBITMAP skin = classlib::LoadBitmapResource(IDB_TREE_SCROLL_SKIN)) {
    auto* frame = new SkScrollWnd;
    scrollFrame_ = SkinWndScroll(skin, frame, Handle()) ? frame : nullptr;
  }
  selectedListNumber_ = kNoSelection;
  return true;
}

// True means only that the record has a row; whether the row really opened is not reported.
bool RvServerTree::ExpandItem(ServerItem* record) {
  if (record == nullptr || record->item == nullptr) return false;
  Expand(record->item, TVE_EXPAND);
  return true;
}

void RvServerTree::InsertItem(ServerItem* record, bool ensureVisible) {
  if (record == nullptr) return;
  // Ownership is taken before anything can fail, so a record whose row is not created still lives
  // as long as the tree. The same record must not be passed twice, or it would be deleted twice.
  records_.emplace_back(record);
  // A parent has to be inserted before its children: without a row of its own it cannot hold them,
  // and they land at the root.
  HTREEITEM parent = record->parent != nullptr && record->parent->item != nullptr ? record->parent->item : TVI_ROOT;
  record->item = TreeControl::InsertItem(LPSTR_TEXTCALLBACKW, 0, parent, TVI_LAST);
  if (record->item == nullptr) return;
  // Set before EnsureVisible, since showing the row can make the control ask for its text, and
  // OnGetDispInfo finds the name through this pointer.
  SetItemData(record->item, reinterpret_cast<LPARAM>(record));
  if (ensureVisible) EnsureVisible(record->item);
  // Assigned rather than inserted: if the control hands out an old row handle again, the new
  // record replaces the earlier one.
  rows_[record->item] = record;
}

ServerItem* RvServerTree::RecordOf(HTREEITEM item) const {
  auto found = rows_.find(item);
  return found == rows_.end() ? nullptr : found->second;
}

ServerItem* RvServerTree::FindItemByListNumber(std::uint16_t listNumber) const {
  // Starts at the top row on display, so rows scrolled off above it and rows under a collapsed
  // parent are not found. The record comes from the row's data, not from rows_, which the UI
  // thread may be changing while another thread searches.
  for (HTREEITEM row = GetFirstVisibleItem(); row != nullptr; row = GetNextVisibleItem(row)) {
    auto* record = reinterpret_cast<ServerItem*>(GetItemData(row));
    if (record != nullptr && record->listNumber == listNumber) return record;
  }
  return nullptr;
}

ServerItem* RvServerTree::SelectedRecord() const {
  HTREEITEM row = GetSelectedItem();
  return row != nullptr ? reinterpret_cast<ServerItem*>(GetItemData(row)) : nullptr;
}

void RvServerTree::OnPaint() {
  // Comes before the early returns because beginning the paint validates the window; otherwise
  // WM_PAINT would be sent again and again.
  classlib::PaintDC paint(Handle());
  // The size comes from the window, not from the last WM_SIZE: the first
  // paint may come before the first WM_SIZE.
  RECT client = {};
  GetClientRect(Handle(), &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  ++paintCount_;
  if (width <= 0 || height <= 0) return;

  // Declared before the memory context, so the context is destroyed first and the bitmap is no
  // longer selected when it is deleted.
  classlib::Bitmap buffer;
  if (!buffer.CreateCompatible(paint.Get(), width, height)) return;
  classlib::MemoryDC memory(paint.Get());
  memory.Select(buffer.Get());
  PatBlt(memory.Get(), 0, 0, width, height, BLACKNESS);

  for (HTREEITEM row = GetFirstVisibleItem(); row != nullptr; row = GetNextVisibleItem(row)) {
    const bool selected = (GetItemState(row, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    RECT rowRect = {};
    if (!GetItemRect(row, &rowRect, false)) continue;
    // Rows come from top to bottom, so the first one below the edge ends the loop. With a client
    // height of 100 and rows of 28, tops 0, 28, 56 and 84 are drawn and 112 stops it.
    if (rowRect.top >= client.bottom) break;
    ServerItem* record = RecordOf(row);
    if (record == nullptr) continue;
    painting_ = record;
    DrawRow(memory.Get(), row, rowRect, *record, selected, client);
    painting_ = nullptr;
  }

  SetBkMode(paint.Get(), TRANSPARENT);
  // Skipped pixels keep what the window already shows, so old content disappears only where
  // something is drawn over it or the background was erased first.
  TransparentBlt(paint.Get(), 0, 0, width, height, memory.Get(), 0, 0, width, height, kSeeThrough);
}

void RvServerTree::DrawRow(HDC dc, HTREEITEM row, const RECT& rowRect, const ServerItem& record, bool selected,
                           const RECT& client) {
  const std::wstring name = GetItemText(row);
  // The name is measured in the surface's default font, before the name
  // font is selected.
  SIZE measured = {};
  GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &measured);
  HGDIOBJ previousFont = SelectObject(dc, nameFont_.Get());
  const RoundTripDisplay roundTrip = DisplayRoundTrip(RoundTripOfSlot(record.pingSlot));
  SIZE roundTripSize = {};
  GetTextExtentPoint32W(dc, roundTrip.text.c_str(), static_cast<int>(roundTrip.text.size()), &roundTripSize);
  // Selection wins over hover when a row has both.
  const classlib::Bitmap& face = selected ? selectedBitmap_ : row == hover_ ? hoverBitmap_ : rowBitmap_;
  ServerRowLayout layout =
      LayOutServerRow(rowRect, VisibleRight(client), measured.cy, face.Size().cy, roundTripSize.cx);
  // Without the normal strip no row gets a picture, even if the hover or selected one did load;
  // the texts are still drawn.
  if (rowBitmap_ && face) CopyBitmap(dc, face, layout.bitmapLeft, layout.bitmapTop);

  SetTextColor(dc, kServerNameColour);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &layout.nameRect,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);

  SetTextColor(dc, roundTrip.colour);
  DrawTextW(dc, roundTrip.text.c_str(), static_cast<int>(roundTrip.text.size()), &layout.roundTripRect,
            DT_EXPANDTABS | DT_SINGLELINE | DT_NOPREFIX);
  // The next row uses the same context and must again measure its name in the default font.
  SelectObject(dc, previousFont);
}

std::int32_t RvServerTree::VisibleRight(const RECT& client) const {
  // Wrapped in the skinned scroll frame, the tree is wider than the window
  // that clips it, and the skinned bar lies beside that window: only the
  // part inside its parent's client area shows.
  HWND parent = GetParent(Handle());
  RECT shown = {};
  if (parent == nullptr || !GetClientRect(parent, &shown)) return client.right;
  // Converts both corners into the tree's coordinates. If the tree is 300 wide at the left edge of
  // a parent 280 wide, the result is 280; in a wider parent it stays 300.
  MapWindowPoints(parent, Handle(), reinterpret_cast<POINT*>(&shown), 2);
  return std::min<std::int32_t>(client.right, shown.right);
}

void RvServerTree::SetHover(HTREEITEM item) {
  // Mouse moves within one row end here and cause no repaint.
  if (item == hover_) return;
  hover_ = item;
  InvalidateRect(Handle(), nullptr, FALSE);
}

void RvServerTree::OnMouseMove(LPARAM lParam) {
  // The system reports a leave once per request, so tracking is asked for again after each
  // WM_MOUSELEAVE. A failed request leaves the flag false and is retried at the next move.
  if (!trackingLeave_) {
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, Handle(), 0};
    trackingLeave_ = TrackMouseEvent(&track) != FALSE;
  }
  UINT flags = 0;
  HTREEITEM item = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
  // The hit test can name a row for other parts too, such as an expand button; those do not count
  // as hovering.
  if ((flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)) == 0) item = nullptr;
  SetHover(item);
}

LRESULT RvServerTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SIZE: {
      const LRESULT result = TreeControl::WindowProc(message, wParam, lParam);
      GetClientRect(Handle(), &client_);
      return result;
    }
    case WM_MOUSEMOVE: {
      const LRESULT result = TreeControl::WindowProc(message, wParam, lParam);
      OnMouseMove(lParam);
      return result;
    }
    case WM_MOUSELEAVE: {
      const LRESULT result = TreeControl::WindowProc(message, wParam, lParam);
      trackingLeave_ = false;
      hover_ = nullptr;
      InvalidateRect(Handle(), nullptr, FALSE);
      return result;
    }
    case WM_VSCROLL:
    case WM_MBUTTONUP:
      // Erases the background too: rows change place, and the see-through copy alone would leave
      // their old pixels standing.
      InvalidateRect(Handle(), nullptr, TRUE);
      return TreeControl::WindowProc(message, wParam, lParam);
    case WM_MOUSEWHEEL:
      // The wheel does not scroll the list.
      InvalidateRect(Handle(), nullptr, TRUE);
      return 0;
    default:
      return TreeControl::WindowProc(message, wParam, lParam);
  }
}

LRESULT RvServerTree::OnGetDispInfo(NMTVDISPINFOW* info) {
  auto* record = reinterpret_cast<ServerItem*>(info->item.lParam);
  if (record == nullptr) return 0;
  if ((info->item.mask & TVIF_TEXT) != 0) CopyRowText(record->name, info->item.pszText, info->item.cchTextMax);
  // The remembered server is selected again as soon as its row, re-created
  // by a reload, is shown.
  HTREEITEM row = info->item.hItem;
  // SelectItem sends TVN_SELCHANGED before it returns, so OnSelChanged and the owner's callback
  // run inside this request. The test for the selected state keeps later requests for the same row
  // from selecting it again.
  if (record->listNumber == selectedListNumber_ && row != nullptr &&
      (GetItemState(row, TVIS_SELECTED) & TVIS_SELECTED) == 0) {
    SelectItem(row);
    info->item.state |= TVIS_SELECTED;
    info->item.stateMask |= TVIS_SELECTED;
    InvalidateRect(Handle(), nullptr, TRUE);
  }
  return 0;
}

void RvServerTree::OnSelChanged(NMTREEVIEWW* change) {
  HTREEITEM row = change->itemNew.hItem;
  auto* record = row != nullptr ? reinterpret_cast<ServerItem*>(GetItemData(row)) : nullptr;
  if (sink_ != nullptr) sink_->OnSelChanged(record, row, this);
  // Set after the callback, so the owner still reads the previous number during it. An empty
  // selection does not clear the number, which lets a row created later with the same number be
  // selected again.
  if (record != nullptr) selectedListNumber_ = record->listNumber;
}

bool RvServerTree::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // Child controls of these kinds draw their text without a background. The brush is a stock
    // object, so nobody has to free it.
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return true;
  }
  if (message != WM_NOTIFY) return TreeControl::OnReflectedMessage(message, wParam, lParam, result);
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
    case NM_CLICK:
    case NM_DBLCLK:
      InvalidateRect(Handle(), nullptr, TRUE);
      *result = 0;
      return true;
    case TVN_SELCHANGEDW:
      OnSelChanged(reinterpret_cast<NMTREEVIEWW*>(lParam));
      *result = 0;
      return true;
    case TVN_GETDISPINFOW:
      *result = OnGetDispInfo(reinterpret_cast<NMTVDISPINFOW*>(lParam));
      return true;
    default:
      return TreeControl::OnReflectedMessage(message, wParam, lParam, result);
  }
}
