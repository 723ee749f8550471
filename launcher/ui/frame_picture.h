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

// The system error code for a failed GDI+ drawing of the picture. GDI+ sets
// the thread's last error only for Win32Error (`lastError`, read right after
// the call); every other status is turned into the nearest system code, so
// the fatal message names the failure instead of a success.
DWORD DrawFailureCode(Gdiplus::Status status, DWORD lastError);
