#pragma once

#include <windows.h>

#include <cstdint>

#include "classlib/window.h"
#include "dib.h"

// The launcher's skinned push button: an owner-drawn button whose face is one
// of four bitmaps (normal, pressed, hover, disabled) drawn with a key colour
// left transparent, whose window is cut to the shape of its normal bitmap,
// and which lights up while the mouse is over it. Attached to a button of its
// dialog, then configured by a button layout table. UI thread only.
//
// A double click acts as a press: the second click of a double click presses
// the button again and its release sends another BN_CLICKED.
class CBmpButton : public classlib::Window {
 public:
  // Ids of the resource library's bitmaps; 0 for the last three: no such
  // face. False when the normal face (then the region is left as it was) or
  // any other requested face does not load.
  bool SetBitmaps(UINT normal, UINT pressed, UINT hover, UINT disabled, COLORREF key);

  // 1 copies the face with the key colour transparent; 0 copies it plainly.
  std::int32_t drawMode = 0;

  bool Hover() const { return hover_; }
  COLORREF KeyColour() const { return key_; }

  // Draws the face for the control's drawing request.
  void DrawItem(const DRAWITEMSTRUCT& item);

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  const CDIB& ChooseFace(UINT state) const;
  void OnMouseMove(LPARAM lParam);
  void SetHover(bool hover);
  void FreeBitmaps();

  CDIB normal_;
  CDIB pressed_;
  CDIB hoverFace_;
  CDIB disabled_;
  COLORREF key_ = RGB(0, 0, 255);
  bool hover_ = false;
};
