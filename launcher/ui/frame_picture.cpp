#include "frame_picture.h"

#include <cstring>

#include "system_error_exit.h"

std::unique_ptr<Gdiplus::Image> LoadImageResource(HMODULE module, UINT id, const wchar_t* type) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (resource == nullptr) return nullptr;
  const DWORD size = SizeofResource(module, resource);
  if (size == 0) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return nullptr;

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return nullptr;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, bytes, size);
  GlobalUnlock(block);

  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || stream == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  // The image takes its own reference on the stream and keeps it while it
  // lives; the stream frees the block when its last reference goes.
  std::unique_ptr<Gdiplus::Image> image(new Gdiplus::Image(stream));
  stream->Release();
  return image;
}

DWORD DrawFailureCode(Gdiplus::Status status, DWORD lastError) {
  switch (status) {
    case Gdiplus::Win32Error:
      return FailureCode(lastError);
    case Gdiplus::OutOfMemory:
      return ERROR_NOT_ENOUGH_MEMORY;
    case Gdiplus::FileNotFound:
      return ERROR_FILE_NOT_FOUND;
    case Gdiplus::AccessDenied:
      return ERROR_ACCESS_DENIED;
    case Gdiplus::NotImplemented:
    case Gdiplus::UnsupportedGdiplusVersion:
    case Gdiplus::GdiplusNotInitialized:
      return ERROR_NOT_SUPPORTED;
    default:
      // A picture that does not decode, or a bad argument built from it.
      return ERROR_INVALID_DATA;
  }
}
