/*
 * Makes and measures bitmaps; a null result still drops the old bitmap, since Reset takes it.
 */
#include "classlib/bitmap.h"

#include "classlib/resource_module.h"

namespace classlib {

bool Bitmap::LoadFromResource(UINT id) {
  Reset(LoadBitmapResource(id));
  return static_cast<bool>(*this);
}

bool Bitmap::CreateCompatible(HDC dc, int width, int height) {
  Reset(CreateCompatibleBitmap(dc, width, height));
  return static_cast<bool>(*this);
}

SIZE Bitmap::Size() const {
  BITMAP info = {};
  // A handle that GetObjectW cannot read also counts as 0 x 0.
  if (Get() == nullptr || GetObjectW(Get(), sizeof(info), &info) == 0) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace classlib
