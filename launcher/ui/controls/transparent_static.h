#pragma once

#include <windows.h>

#include <cstdint>

#include "classlib/gdi_object.h"
#include "classlib/window.h"

// A text label that draws only its text, in its own font and colour, over
// whatever its parent shows beneath it. Attached to a static control of its
// dialog; the owner sets the public members directly. UI thread only.
class CTransparentStatic : public classlib::Window {
 public:
  // backgroundColour value meaning "no background": the label answers its
  // colour request with the hollow brush and transparent mode.
  static constexpr COLORREF kNoBackground = 0xFFFFFFFF;

  CTransparentStatic() = default;
  ~CTransparentStatic() override;

  COLORREF textColour = RGB(33, 50, 35);
  // The font is 12 + sizeOffset high.
  std::int32_t sizeOffset = 0;
  // kNoBackground, or a solid background colour.
  COLORREF backgroundColour = kNoBackground;
  // DrawText flags (0: left- and top-aligned, no word wrapping).
  std::uint32_t format = 0;

  // Makes the font from the size offset; the face is "宋体".
  bool CreateTextFont();
  // The answer to the reflected WM_CTLCOLOR: the brush, with the surface set up.
  HBRUSH CtlColor(HDC dc);

  HFONT Font() const { return font_.Get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void OnPaint();

  classlib::Brush brush_;
  // Stock brushes are not ours to delete.
  bool brushOwned_ = false;
  classlib::Font font_;
};

// Makes the parent repaint (and erase) the area under a child, so that a
// label drawn over the parent's background is redrawn on a clean background.
void InvalidateParentArea(HWND child);
