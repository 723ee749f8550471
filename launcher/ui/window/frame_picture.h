// The frame's picture: a PNG resource of the resource library decoded by GDI+
// with its alpha channel. GDI+ must be running.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>

#include <memory>
#include <thread>

// Decodes resource `id` of type `type` from `module` into a GDI+ bitmap (the
// picture is a PNG) through a stream on a movable memory block that the
// stream owns and the bitmap keeps. None when the resource is missing or
// empty, or a step fails before a bitmap object exists; a decoding problem
// that GDI+ reports later surfaces when drawing.
std::unique_ptr<Gdiplus::Bitmap> LoadImageResource(HMODULE module, UINT id, const wchar_t* type);

// The system error code for a failed GDI+ drawing of the picture. GDI+ sets
// the thread's last error only for Win32Error (`lastError`, read right after
// the call); every other status is turned into the nearest system code, so
// the fatal message names the failure instead of a success.
DWORD DrawFailureCode(Gdiplus::Status status, DWORD lastError);

// LoadImageResource on a thread of its own: started early, the decoding runs
// while the caller's thread is busy with, or waits on, other set-up work.
// GDI+ must run from Start until the image is taken.
class PictureLoad {
 public:
  PictureLoad() = default;
  ~PictureLoad();
  PictureLoad(const PictureLoad&) = delete;
  PictureLoad& operator=(const PictureLoad&) = delete;

  // Nothing is started when no thread can be made.
  void Start(HMODULE module, UINT id, const wchar_t* type);
  // A load was started and not yet taken.
  bool started() const { return thread_.joinable(); }
  // Waits for the decoding and hands its image over (none when it failed).
  std::unique_ptr<Gdiplus::Bitmap> Take();

 private:
  std::thread thread_;
  std::unique_ptr<Gdiplus::Bitmap> image_;
};

// Puts `image` into the 32-bit DIB section `target`, which is selected into
// `dc` and still transparent black (as a new section is), at (0,0) and
// `width` x `height` pixels, with premultiplied alpha as a per-pixel-alpha
// layered window takes it. A picture of exactly that size is converted once,
// straight into the section's pixels: the same pixels as GDI+'s drawing over
// transparent black, without its intermediate copies and blending. Any other
// size, or a conversion that fails, is stretched by GDI+'s drawing. Returns
// GDI+'s status.
Gdiplus::Status DrawFramePicture(Gdiplus::Bitmap& image, HDC dc, HBITMAP target, int width, int height);
