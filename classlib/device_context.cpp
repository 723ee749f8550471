/*
 * Records what Select replaces in a device context, one slot per object kind, so that the memory,
 * client and paint variants can put the originals back before they give the context up.
 */
#include "classlib/device_context.h"

namespace classlib {

namespace {

// Indexes originals_, so results stay below kKinds; -1 makes Select refuse the object.
int KindIndex(HGDIOBJ object) {
  switch (GetObjectType(object)) {
    case OBJ_BITMAP:
      return 0;
    case OBJ_BRUSH:
      return 1;
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return 2;
    case OBJ_FONT:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

HGDIOBJ DeviceContext::Select(HGDIOBJ object) {
  int kind = KindIndex(object);
  if (dc_ == nullptr || kind < 0) return nullptr;
  HGDIOBJ previous = SelectObject(dc_, object);
  // Only the first replacement is kept: selecting pen A, then pen B, leaves the original pen in
  // slot 2, not A.
  if (previous != nullptr && previous != HGDI_ERROR && originals_[kind] == nullptr) {
    originals_[kind] = previous;
  }
  return previous == HGDI_ERROR ? nullptr : previous;
}

void DeviceContext::RestoreSelections() {
  for (HGDIOBJ& original : originals_) {
    if (original != nullptr && dc_ != nullptr) SelectObject(dc_, original);
    original = nullptr;
  }
}

MemoryDC::MemoryDC(HDC compatibleWith) : DeviceContext(CreateCompatibleDC(compatibleWith)) {}

MemoryDC::~MemoryDC() {
  // The base destructor restores nothing, so each derived one does it first.
  RestoreSelections();
  if (dc_ != nullptr) DeleteDC(dc_);
}

ClientDC::ClientDC(HWND window) : DeviceContext(GetDC(window)), window_(window) {}

ClientDC::~ClientDC() {
  RestoreSelections();
  if (dc_ != nullptr) ReleaseDC(window_, dc_);
}

PaintDC::PaintDC(HWND window) : DeviceContext(nullptr), window_(window), paint_{} {
  dc_ = BeginPaint(window, &paint_);
}

PaintDC::~PaintDC() {
  RestoreSelections();
  EndPaint(window_, &paint_);
}

}  // namespace classlib
