// SkScrollBar: a scroll bar control that keeps its own scroll state and draws
// itself entirely from one skin bitmap (arrows, track and thumb in a normal,
// hot and pressed look). Towards its parent it behaves like a standard scroll
// bar: it answers SBM_SETSCROLLINFO and SBM_GETSCROLLINFO and sends
// WM_VSCROLL (style SBS_VERT) or WM_HSCROLL with the standard scroll codes and
// lParam = its window.
//
// Skin columns: 0 up, 1 down, 2 thumb, 3 track (vertical); 4 left, 5 right,
// 6 thumb, 7 track (horizontal); rows 0 normal, 1 hot, 2 pressed. The cell
// size is the skin's width / 9 and is also the bar's thickness.
//
// The object owns its window (destroyed with the object) but not the skin.
// UI thread only: every call and every message on the thread that created it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "scroll_bar_geometry.h"
#include "skin_cells.h"

class SkScrollBar {
 public:
  SkScrollBar() = default;
  ~SkScrollBar();
  SkScrollBar(const SkScrollBar&) = delete;
  SkScrollBar& operator=(const SkScrollBar&) = delete;

  // Creates the bar's window as a child of `parent` (shown only when `style`
  // has WS_VISIBLE).
  bool Create(DWORD style, const RECT& rect, HWND parent, std::int32_t id);
  HWND Handle() const { return window_; }

  // Takes the skin (not owned) and resizes the bar to the cell size across,
  // keeping its top-left corner and its length.
  void SetSkin(HBITMAP skin);

  std::int32_t HitTest(std::int32_t x, std::int32_t y) const;
  RECT GetPartRect(std::int32_t part) const;

  bool IsVertical() const;
  bool IsDragging() const { return dragging_; }
  const ScrollValues& Values() const { return values_; }

  // Timer ids of the auto-repeat: the first delay, then the repeat.
  static constexpr UINT_PTR kFirstDelayTimer = 200;
  static constexpr UINT_PTR kRepeatTimer = 100;
  static constexpr UINT kFirstDelayMs = 500;
  static constexpr UINT kRepeatMs = 100;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  BarLayout Layout(ThumbRule rule) const;
  RECT SpanRect(const BarSpan& span) const;
  void Notify(WPARAM wParam);

  LRESULT OnSetScrollInfo(bool redraw, const SCROLLINFO* info);
  LRESULT OnGetScrollInfo(SCROLLINFO* info) const;
  void OnPaint();
  void OnLeftButtonDown(POINT point);
  void OnMouseMove(POINT point, bool fromMouseLeave);
  void OnLeftButtonUp(POINT point);
  void OnTimer(UINT_PTR id);
  void EndPress(POINT point);
  void RepeatStep();

  // Drawing straight onto the bar's surface.
  enum Look : std::int32_t { kNormal = 0, kHot = 1, kPressed = 2 };
  void DrawPart(HDC dc, const SkinCells& cells, std::int32_t part, Look look) const;
  void DrawPartNow(std::int32_t part, Look look);
  void DrawTrackAndThumb(HDC dc, const SkinCells& cells) const;
  void TileTrack(HDC dc, const SkinCells& cells, const RECT& rect) const;
  std::int32_t Column(std::int32_t part) const;

  HWND window_ = nullptr;
  HBITMAP skin_ = nullptr;
  std::int32_t cell_ = 0;
  std::int32_t length_ = 0;
  ScrollValues values_;
  bool dragging_ = false;
  POINT dragStart_ = {};
  std::int32_t dragStartPosition_ = 0;
  std::int32_t pressedPart_ = scroll_part::kNone;
  bool repeating_ = false;
  std::int32_t hotPart_ = scroll_part::kNone;
  bool outside_ = false;
  bool leaveTracking_ = false;
};
