#pragma once

#include <windows.h>

#include "classlib/dialog.h"
#include "classlib/region.h"
#include "notice_panel/contour_bitmap.h"
#include "notice_panel/resource_ids.h"

// The notice panel: a shaped, topmost tool window near the bottom right corner
// of the screen whose bar fills in its first paint; it closes itself after.
class CVyrdtestDlg : public classlib::Dialog {
 public:
  enum { IDD = IDD_NOTICE_PANEL };

  CVyrdtestDlg();

 protected:
  BOOL OnInitDialog() override;
  // Enter does not close the panel.
  void OnOK() override {}
  void OnCancel() override { EndDialog(IDCANCEL); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnPaint();
  void RunAnimation();
  void MoveToScreenCorner();

  CContourBitmap panel_;
  CContourBitmap bar_;
  // The panel minus its track-coloured pixels.
  classlib::Region trackCut_;
  bool animationStarted_ = false;
};
