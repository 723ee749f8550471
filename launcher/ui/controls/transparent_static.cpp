/*
 * Draws a label's text on WM_PAINT and answers the reflected WM_CTLCOLORSTATIC with a brush. The
 * brush is either the stock hollow one or a solid one made for the request, and brushOwned_
 * records which. The font is made at the first paint and then kept, so a later change of
 * sizeOffset shows only after another CreateTextFont.
 */
#include "transparent_static.h"

#include "classlib/device_context.h"
#include "classlib/text.h"

namespace {

constexpr LONG kBaseFontHeight = 12;

}  // namespace

CTransparentStatic::~CTransparentStatic() {
  if (!brushOwned_) brush_.Release();
}

bool CTransparentStatic::CreateTextFont() {
  LOGFONTW description = {};
  // A positive height selects by cell height; a sizeOffset of 4 asks for 16.
  description.lfHeight = kBaseFontHeight + sizeOffset;
  lstrcpynW(description.lfFaceName, L"宋体", LF_FACESIZE);
  font_.Reset(CreateFontIndirectW(&description));
  return static_cast<bool>(font_);
}

HBRUSH CTransparentStatic::CtlColor(HDC dc) {
  // A stock brush is let go before brush_ takes another handle. The new brush stays in the member
  // because the caller paints with it after this method returns.
  if (!brushOwned_) brush_.Release();
  if (backgroundColour == kNoBackground) {
    brush_.Reset();
    brush_.Reset(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    brushOwned_ = false;
    SetBkMode(dc, TRANSPARENT);
  } else {
    brush_.Reset(CreateSolidBrush(backgroundColour));
    brushOwned_ = true;
    SetBkColor(dc, backgroundColour);
  }
  SetTextColor(dc, textColour);
  return brush_.Get();
}

bool CTransparentStatic::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != WM_CTLCOLORSTATIC) return false;
  *result = reinterpret_cast<LRESULT>(CtlColor(reinterpret_cast<HDC>(wParam)));
  return true;
}

LRESULT CTransparentStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      return Window::WindowProc(message, wParam, lParam);
  }
}

void CTransparentStatic::OnPaint() {
  classlib::PaintDC paint(Handle());
  RECT client = {};
  GetClientRect(Handle(), &client);
  SetBkMode(paint.Get(), TRANSPARENT);
  if (!font_) CreateTextFont();
  if (font_) paint.Select(font_.Get());
  SetTextColor(paint.Get(), textColour);
  std::wstring text = classlib::WindowText(Handle());
  DrawTextW(paint.Get(), text.c_str(), static_cast<int>(text.size()), &client, format);
}

void InvalidateParentArea(HWND child) {
  HWND parent = GetParent(child);
  if (parent == nullptr) return;
  RECT area = {};
  GetWindowRect(child, &area);
  // The null source means screen coordinates, and the rectangle is converted as its two corner
  // points.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  InvalidateRect(parent, &area, TRUE);
}
