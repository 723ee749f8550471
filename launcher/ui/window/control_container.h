// A dialog whose own background is the key colour RGB(0,255,0), made
// see-through by colour-keyed layering: only its controls show, over whatever
// lies beneath (the launcher's frame picture). The main window derives from it.
#pragma once

#include <windows.h>

#include "classlib/dialog.h"
#include "classlib/gdi_object.h"

constexpr COLORREF kKeyColour = RGB(0, 255, 0);

class CControlContainer : public classlib::Dialog {
 public:
  CControlContainer(UINT templateId, HWND parent) : Dialog(templateId, parent) {}

 protected:
  // The base set-up (which binds the controls), the key brush and the
  // colour-keyed layering. FALSE when the layered style cannot be set.
  BOOL OnInitDialog() override;
  // The dialog's own background in the key brush.
  HBRUSH OnCtlColor(HDC dc, HWND child, UINT kind) override;

 private:
  classlib::Brush keyBrush_;
};
