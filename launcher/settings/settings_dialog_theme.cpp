/*
 * Gives the settings dialogs their common look from the settings_theme colours.
 * ThemedSettingsDialog answers the colour requests of its controls with two brushes it owns and
 * paints owner-drawn buttons itself, while DrawSettingsSlider serves a slider's custom-draw
 * notifications. SettingsTabControl replaces the tab control's whole painting, using the captions
 * it kept when the tabs were added.
 */
#include "settings_dialog_theme.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "classlib/device_context.h"
#include "classlib/text.h"

using namespace settings_theme;

namespace {

// Labels (static texts) are gold; buttons' texts light.
bool IsLabel(HWND control) {
  // A class name longer than 15 characters is cut to fit, which cannot make it equal to "Static".
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  return lstrcmpiW(className, L"Static") == 0;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  classlib::Brush brush(CreateSolidBrush(colour));
  FillRect(dc, &rect, brush.Get());
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF colour) {
  classlib::Brush brush(CreateSolidBrush(colour));
  FrameRect(dc, &rect, brush.Get());
}

}  // namespace

// The brushes are members because Windows goes on using a brush returned from OnCtlColor after the
// call has ended.
ThemedSettingsDialog::ThemedSettingsDialog(UINT templateId, HWND parent)
    : classlib::Dialog(templateId, parent),
      background_(CreateSolidBrush(kBackground)),
      panel_(CreateSolidBrush(kPanel)) {}

BOOL ThemedSettingsDialog::OnInitDialog() {
  const BOOL result = classlib::Dialog::OnInitDialog();
  for (HWND child = GetWindow(Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    // The low style bits mean something else in other classes: a static with SS_ICON holds 3, just
    // as BS_AUTOCHECKBOX does. The class name is therefore tested as well.
    const LONG_PTR kind = GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK;
    const bool checkOrRadio = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                              kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE;
    // With visual styles on, these buttons draw their text in the theme's colour and ignore the
    // one OnCtlColor sets.
    if (lstrcmpiW(className, L"Button") == 0 && checkOrRadio) SetWindowTheme(child, L"", L"");
  }
  return result;
}

HBRUSH ThemedSettingsDialog::OnCtlColor(HDC dc, HWND child, UINT kind) {
  switch (kind) {
    case CTLCOLOR_DLG:
      return background_.Get();
    // Disabled and read-only edits ask with this kind too, not with CTLCOLOR_EDIT.
    case CTLCOLOR_STATIC:
    case CTLCOLOR_BTN: {
      const bool enabled = IsWindowEnabled(child) != FALSE;
      // Disabled is tested first, so a disabled label loses its gold.
      SetTextColor(dc, !enabled ? kTextDisabled : IsLabel(child) ? kGold : kText);
      SetBkColor(dc, kBackground);
      return background_.Get();
    }
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
      SetTextColor(dc, kText);
      SetBkColor(dc, kPanel);
      return panel_.Get();
    default:
      return classlib::Dialog::OnCtlColor(dc, child, kind);
  }
}

LRESULT ThemedSettingsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item != nullptr && item->CtlType == ODT_BUTTON) {
      DrawSettingsButton(*item);
      return TRUE;
    }
  }
  return classlib::Dialog::WindowProc(message, wParam, lParam);
}

// Paints from the outside in, each layer over the last. For a button 100 wide, the outer frame
// spans 0 to 100, the inner one 1 to 99 and the focus frame 3 to 97. The caption uses `rect`,
// which keeps the full size.
void DrawSettingsButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  RECT rect = item.rcItem;
  FillSolid(dc, rect, kBackground);
  RECT plate = rect;
  FillSolid(dc, plate, pressed ? kPanelPressed : kPanel);
  FrameSolid(dc, plate, disabled ? kTextDisabled : kGold);
  InflateRect(&plate, -1, -1);
  FrameSolid(dc, plate, pressed ? kGold : kGoldDim);
  if (item.itemState & ODS_FOCUS) {
    RECT focus = plate;
    InflateRect(&focus, -2, -2);
    FrameSolid(dc, focus, kGoldDim);
  }
  const std::wstring text = classlib::WindowText(item.hwndItem);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, disabled ? kTextDisabled : kGold);
  // A pressed button's caption moves one pixel right and down; the plate stays in place.
  if (pressed) OffsetRect(&rect, 1, 1);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Works in two stages: the reply to CDDS_PREPAINT asks for a notification per part, without which
// the channel and thumb cases would not be reached. CDRF_SKIPDEFAULT keeps the control from
// drawing over a part painted here; other parts, such as tick marks, stay with the control.
LRESULT DrawSettingsSlider(const NMCUSTOMDRAW& draw) {
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const bool enabled = IsWindowEnabled(draw.hdr.hwndFrom) != FALSE;
  RECT rect = draw.rc;
  switch (draw.dwItemSpec) {
    case TBCD_CHANNEL:
      FillSolid(draw.hdc, rect, kPanel);
      FrameSolid(draw.hdc, rect, enabled ? kGoldDim : kTextDisabled);
      return CDRF_SKIPDEFAULT;
    case TBCD_THUMB:
      FillSolid(draw.hdc, rect, enabled ? kGold : kTextDisabled);
      FrameSolid(draw.hdc, rect, kPanelPressed);
      return CDRF_SKIPDEFAULT;
    default:
      return CDRF_DODEFAULT;
  }
}

int SettingsTabControl::AddTab(const wchar_t* text) {
  const int index = InsertItem(static_cast<int>(texts_.size()), text);
  // Kept only when the insertion worked, so that texts_[i] stays the caption of tab i, as Paint
  // expects.
  if (index >= 0) texts_.emplace_back(text);
  return index;
}

LRESULT SettingsTabControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reported as erased without drawing, since Paint fills the whole client area; erasing first
    // would flicker.
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return classlib::TabControl::WindowProc(message, wParam, lParam);
  }
}

void SettingsTabControl::Paint() {
  classlib::PaintDC paint(Handle());
  HDC dc = paint.Get();
  RECT client = {};
  GetClientRect(Handle(), &client);
  FillSolid(dc, client, kBackground);
  // The frame around the pages' area, below the tabs.
  RECT body = client;
  AdjustRect(false, &body);
  InflateRect(&body, 2, 2);
  FrameSolid(dc, body, kGoldDim);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
  // Without a font of its own the control uses the system font, which the device context already
  // holds.
  if (font != nullptr) paint.Select(font);
  SetBkMode(dc, TRANSPARENT);
  const int selected = GetCurSel();
  for (int i = 0; i < static_cast<int>(texts_.size()); ++i) {
    RECT tab = {};
    if (!GetItemRect(i, &tab)) continue;
    const bool isSelected = i == selected;
    // The selected tab grows by two pixels up and down only, so 2 to 20 becomes 0 to 22 and its
    // neighbours at the sides are not covered.
    if (isSelected) InflateRect(&tab, 0, 2);
    FillSolid(dc, tab, isSelected ? kPanel : kBackground);
    FrameSolid(dc, tab, isSelected ? kGold : kGoldDim);
    SetTextColor(dc, isSelected ? kGold : kText);
    DrawTextW(dc, texts_[i].c_str(), static_cast<int>(texts_[i].size()), &tab,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}
