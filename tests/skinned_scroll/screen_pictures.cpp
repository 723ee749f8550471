/*
 * Turns GDI bitmaps and window contents into Picture values, writes those to BMP files and loads
 * the scroll skin. Both readers end in ReadFromDc, which has GDI convert any bitmap to 32-bit
 * pixels, so colours compare directly whatever the source format. A failed read gives an empty 0 x
 * 0 Picture, which SaveBmp refuses.
 */
#include "screen_pictures.h"

#include <cstdio>

namespace {

Picture ReadFromDc(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height asks for rows from the top down, the order Picture keeps. Rows of 32-bit
  // pixels need no padding, so raw holds exactly width * height values.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> raw(static_cast<size_t>(width) * height);
  if (GetDIBits(dc, bitmap, 0, height, raw.data(), &info, DIB_RGB_COLORS) != height) return Picture();
  Picture picture;
  picture.width = width;
  picture.height = height;
  // Red and blue change places: the DIB value 0x00112233 becomes the COLORREF 0x00332211.
  for (std::uint32_t bgrx : raw) picture.pixels.push_back(RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF));
  return picture;
}

}  // namespace

Picture ReadBitmap(HBITMAP bitmap) {
  BITMAP info = {};
  if (GetObjectW(bitmap, sizeof(info), &info) == 0) return Picture();
  HDC screen = GetDC(nullptr);
  Picture picture = ReadFromDc(screen, bitmap, info.bmWidth, info.bmHeight);
  ReleaseDC(nullptr, screen);
  return picture;
}

Picture CaptureWindowOnScreen(HWND window) {
  // Read through the top-level window's own surface, which holds what its
  // children drew as well: the screen's copy may lag behind it.
  HWND root = GetAncestor(window, GA_ROOT);
  RECT rect = {};
  GetWindowRect(window, &rect);
  // Two points convert the whole RECT from screen coordinates to the root's client area, where
  // GetDC(root) has its origin.
  MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&rect), 2);
  const std::int32_t width = rect.right - rect.left;
  const std::int32_t height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return Picture();
  HDC source = GetDC(root);
  HDC memory = CreateCompatibleDC(source);
  // Made from the source DC: a new memory DC holds a monochrome bitmap, and one compatible with it
  // would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
  // GetDIBits needs a bitmap that is not selected into a device context.
  SelectObject(memory, old);
  Picture picture = ReadFromDc(source, bitmap, width, height);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(root, source);
  return picture;
}

bool SaveBmp(const Picture& picture, const std::wstring& path) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(picture.width) * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(picture.height);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageSize;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = picture.width;
  info.biHeight = picture.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = imageSize;
  std::vector<unsigned char> rows(imageSize, 0);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    // A positive biHeight means rows from the bottom up, so y = 0 goes into the last row of the
    // buffer.
    unsigned char* row = rows.data() + static_cast<size_t>(picture.height - 1 - y) * stride;
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const COLORREF colour = picture.At(x, y);
      row[x * 3] = GetBValue(colour);
      row[x * 3 + 1] = GetGValue(colour);
      row[x * 3 + 2] = GetRValue(colour);
    }
  }
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(&file, sizeof(file), 1, out) == 1 && std::fwrite(&info, sizeof(info), 1, out) == 1 &&
                 std::fwrite(rows.data(), 1, rows.size(), out) == rows.size();
  // fclose comes first in the condition so the file is closed even after a failed write; it also
  // reports errors from flushing the buffer.
  return std::fclose(out) == 0 && written;
}

HBITMAP LoadScrollSkin() {
  HMODULE library = LoadLibraryExW(L"Brevanix.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return nullptr;
  auto* skin = static_cast<HBITMAP>(LoadImageW(library, MAKEINTRESOURCEW(1111), IMAGE_BITMAP, 0, 0, 0));
  // LoadImageW made a bitmap object of its own, at the resource's size because both sizes are 0,
  // so it outlives the library.
  FreeLibrary(library);
  return skin;
}
