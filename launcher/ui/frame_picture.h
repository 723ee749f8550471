// The frame's picture: a PNG resource of the resource library decoded by GDI+
// with its alpha channel. GDI+ must be running.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>

#include <memory>

// Decodes resource `id` of type `type` from `module` through a stream on a
// movable memory block that the stream owns and the image keeps. None when
// the resource is missing or empty, or a step fails before an image object
// exists; a decoding problem that GDI+ reports later surfaces when drawing.
std::unique_ptr<Gdiplus::Image> LoadImageResource(HMODULE module, UINT id, const wchar_t* type);

// Puts `image` into the 32-bit DIB section `target`, which is selected into
// `dc` and still transparent black (as a new section is), at (0,0) and
// `width` x `height` pixels, with premultiplied alpha as a per-pixel-alpha
// layered window takes it. A picture of exactly that size is converted once,
// straight into the section's pixels: the same pixels as GDI+'s drawing over
// transparent black, without its intermediate copies and blending. Any other
// size, or a conversion that fails, is stretched by GDI+'s drawing. Returns
// GDI+'s status.
Gdiplus::Status DrawFramePicture(Gdiplus::Image& image, HDC dc, HBITMAP target, int width, int height);
