// The main window's server tree: a tree-view control that the launcher draws
// entirely itself over the main window's key colour. Each row is a bitmap
// strip with the server's name and, 105 pixels further right, its last
// measured round trip (g_pingResults at the server's ping slot) in a colour
// that grades it. The owner is told of selection changes through
// ITreeCtrlSink. UI thread only, except FindItemByListNumber, whose every
// step is a message sent to the tree's window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "classlib/bitmap.h"
#include "classlib/gdi_object.h"
#include "classlib/tree_control.h"
#include "zone_record.h"

class RvServerTree;
class SkScrollWnd;

// A row's record: the server, and where its row lies in the tree.
struct ServerItem : ZoneRecord {
  explicit ServerItem(const ZoneRecord& record) : ZoneRecord(record) {}
  // The record under whose row this row is inserted; none: at the root.
  ServerItem* parent = nullptr;
  HTREEITEM item = nullptr;
  std::vector<ServerItem*> children;
};

// The owner's callback interface; the tree calls only OnSelChanged.
class ITreeCtrlSink {
 public:
  virtual ~ITreeCtrlSink() = default;
  virtual void OnItemClick(ServerItem*, HTREEITEM, RvServerTree*) {}
  virtual void OnItemDoubleClick(ServerItem*, HTREEITEM, RvServerTree*) {}
  virtual void OnItemExpanding(ServerItem*, HTREEITEM, RvServerTree*) {}
  virtual void OnItemExpanded(ServerItem*, HTREEITEM, RvServerTree*) {}
  // After the selected row changed; record is null when none is selected.
  virtual void OnSelChanged(ServerItem* record, HTREEITEM row, RvServerTree* tree) = 0;
  virtual void OnRightClick(ServerItem*, HTREEITEM, RvServerTree*) {}
};

class IRvServerTree {
 public:
  virtual ~IRvServerTree() = default;
  virtual bool ExpandItem(ServerItem* record) = 0;
  // Inserts a row for the record and takes ownership of the record.
  virtual void InsertItem(ServerItem* record, bool ensureVisible) = 0;
};

class RvServerTree : public classlib::TreeControl, public IRvServerTree {
 public:
  static constexpr std::uint16_t kNoSelection = 0xFFFF;

  RvServerTree();
  ~RvServerTree() override;

  // Item height, styles, the owner's sink, the key-colour background, the
  // place (client coordinates of the owner) and the skinned scroll frame.
  bool Setup(const RECT& rect, ITreeCtrlSink* sink);

  using TreeControl::InsertItem;
  bool ExpandItem(ServerItem* record) override;
  void InsertItem(ServerItem* record, bool ensureVisible) override;

  // The record of the first visible row with that list number, or null.
  ServerItem* FindItemByListNumber(std::uint16_t listNumber) const;
  // The record of the selected row, or null.
  ServerItem* SelectedRecord() const;
  // The font of the rows' texts.
  HFONT NameFont() const { return nameFont_.Get(); }

  std::uint16_t selectedListNumber() const { return selectedListNumber_; }
  HTREEITEM hoverItem() const { return hover_; }
  // Paints so far (for tests: a paint per repaint request).
  std::uint32_t paintCount() const { return paintCount_; }

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  ServerItem* RecordOf(HTREEITEM item) const;
  void OnPaint();
  void DrawRow(HDC dc, HTREEITEM row, const RECT& rowRect, const ServerItem& record, bool selected,
               const RECT& client);
  // The right edge of what shows of the tree, in its client coordinates.
  std::int32_t VisibleRight(const RECT& client) const;
  void OnMouseMove(LPARAM lParam);
  void SetHover(HTREEITEM item);
  LRESULT OnGetDispInfo(NMTVDISPINFOW* info);
  void OnSelChanged(NMTREEVIEWW* change);

  ITreeCtrlSink* sink_ = nullptr;
  // The skinned scroll frame around the tree; it frees itself.
  SkScrollWnd* scrollFrame_ = nullptr;
  // Every record the tree was given, until the tree ends: rows of an earlier
  // load may still be read by the background downloader's thread.
  std::vector<std::unique_ptr<ServerItem>> records_;
  std::map<HTREEITEM, ServerItem*> rows_;
  ServerItem* painting_ = nullptr;
  RECT client_ = {};
  classlib::Font nameFont_;
  // The three row bitmaps, loaded once.
  classlib::Bitmap rowBitmap_;
  classlib::Bitmap hoverBitmap_;
  classlib::Bitmap selectedBitmap_;
  HTREEITEM hover_ = nullptr;
  bool trackingLeave_ = false;
  std::uint16_t selectedListNumber_ = kNoSelection;
  std::uint32_t paintCount_ = 0;
};
