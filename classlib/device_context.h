#pragma once

#include <windows.h>

namespace classlib {

// A device context that remembers what each Select replaced and puts the
// originals back before it is released, so no object is ever deleted while
// still selected. The derived classes own the context in their own way.
class DeviceContext {
 public:
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

  // Selects a bitmap, brush, pen or font; returns what it replaced. Clip
  // regions are set with SelectClipRgn, not here.
  HGDIOBJ Select(HGDIOBJ object);
  // Puts back the objects that the context had before the first Select.
  void RestoreSelections();

 protected:
  explicit DeviceContext(HDC dc) : dc_(dc) {}
  ~DeviceContext() = default;

  HDC dc_;

 private:
  static constexpr int kKinds = 4;  // bitmap, brush, pen, font
  HGDIOBJ originals_[kKinds] = {};
};

// A memory device context compatible with another one (or with the screen).
class MemoryDC : public DeviceContext {
 public:
  explicit MemoryDC(HDC compatibleWith = nullptr);
  ~MemoryDC();
};

// The device context of a window's client area (of the screen for nullptr).
class ClientDC : public DeviceContext {
 public:
  explicit ClientDC(HWND window);
  ~ClientDC();

 private:
  HWND window_;
};

// BeginPaint / EndPaint for one WM_PAINT message.
class PaintDC : public DeviceContext {
 public:
  explicit PaintDC(HWND window);
  ~PaintDC();

  const PAINTSTRUCT& Paint() const { return paint_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_;
};

}  // namespace classlib
