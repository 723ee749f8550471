#pragma once

#include <windows.h>

#include <cstdint>

#include "classlib/bitmap.h"
#include "classlib/dialog.h"

// A dialog painted from a background bitmap of the resource library: it can
// take the bitmap's size and shape (every pixel but pure green), lets its
// static children draw over the background without one of their own, and
// turns a press anywhere on it into a window drag when asked to. Owns the
// background. Used by the thread that runs the dialog.
class CBitmapDialog : public classlib::Dialog {
 public:
  explicit CBitmapDialog(UINT templateId, HWND parent = nullptr) : Dialog(templateId, parent) {}
  ~CBitmapDialog() override;

  // Replaces the background by that bitmap; without it the dialog has none.
  void SetBackgroundBitmap(UINT id);
  void FreeBackground();
  // The plain window rectangle, or with the shaped flag and a background the
  // bitmap's size (centred) and shape.
  void ApplyWindowRegion();

  bool HasBackground() const { return hasBackground_; }

 protected:
  // Paints over the background after it was copied; empty here.
  virtual void DrawOverBackground(HDC) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(HDC dc, HWND child, UINT kind) override;

  bool shapedRegion_ = false;
  bool transparentStatics_ = true;
  bool dragAnywhere_ = false;

 private:
  void OnPaint();

  HBRUSH hollowBrush_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  bool backgroundOwned_ = false;
  bool hasBackground_ = false;
  classlib::Bitmap background_;
  std::int32_t backgroundWidth_ = 0;
  std::int32_t backgroundHeight_ = 0;
};
