// The look of the game settings dialog and its pages: the launcher's dark
// navy surfaces with gold accents, painted over the standard controls.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "classlib/dialog.h"
#include "classlib/gdi_object.h"
#include "classlib/tab_control.h"

namespace settings_theme {
constexpr COLORREF kBackground = RGB(16, 24, 40);  // deep navy
constexpr COLORREF kPanel = RGB(32, 44, 66);       // slate
constexpr COLORREF kPanelPressed = RGB(22, 32, 50);
constexpr COLORREF kGold = RGB(226, 184, 86);
constexpr COLORREF kGoldDim = RGB(150, 122, 64);
constexpr COLORREF kText = RGB(222, 228, 238);
constexpr COLORREF kTextDisabled = RGB(110, 120, 138);
}  // namespace settings_theme

// A dialog of the settings window: dark background, light texts, gold labels,
// and its owner-drawn push buttons drawn as gold-rimmed slate plates.
class ThemedSettingsDialog : public classlib::Dialog {
 public:
  explicit ThemedSettingsDialog(UINT templateId, HWND parent = nullptr);

 protected:
  // Binds the controls, then takes the visual style off the check boxes and
  // radio buttons, which otherwise draw their texts in the style's colour
  // instead of the theme's.
  BOOL OnInitDialog() override;
  HBRUSH OnCtlColor(HDC dc, HWND child, UINT kind) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  classlib::Brush background_;
  classlib::Brush panel_;
};

// Draws one owner-drawn push button as the settings window shows them.
void DrawSettingsButton(const DRAWITEMSTRUCT& item);

// Custom drawing of a slider (NM_CUSTOMDRAW): a gold channel and thumb on
// the navy page. Returns the answer to the notification.
LRESULT DrawSettingsSlider(const NMCUSTOMDRAW& draw);

// The settings window's tab strip, painted by itself in the theme; the
// control still does the hit testing and keyboard handling.
class SettingsTabControl : public classlib::TabControl {
 public:
  // Inserts a tab and remembers its text for painting.
  int AddTab(const wchar_t* text);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  std::vector<std::wstring> texts_;
};
