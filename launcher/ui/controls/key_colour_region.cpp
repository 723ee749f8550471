/*
 * Derives a window shape from a bitmap in three steps: ReadPixels converts the bitmap to an array
 * of COLORREF values, FindNonKeyRuns splits each row into stretches that differ from the key, and
 * KeyColourRegion unions one rectangle per stretch.
 */
#include "key_colour_region.h"

namespace {

// Reads any bitmap as top-down 32-bit RGB values.
bool ReadPixels(HBITMAP bitmap, std::vector<COLORREF>* pixels, std::int32_t* width, std::int32_t* height) {
  BITMAP described = {};
  if (GetObjectW(bitmap, sizeof(described), &described) == 0) return false;
  *width = described.bmWidth;
  *height = described.bmHeight < 0 ? -described.bmHeight : described.bmHeight;
  if (*width <= 0 || *height <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = *width;
  // The negative height asks for top-down rows, so that row y of the array is row y of the region.
  info.bmiHeader.biHeight = -*height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<RGBQUAD> quads(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(*height), quads.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // A partial read counts as failure, since the missing rows would otherwise be taken for black
  // pixels.
  if (rows != *height) return false;
  pixels->resize(quads.size());
  // RGB leaves the top byte zero and drops the reserved byte of the quad, so a plain comparison
  // with the key is exact.
  for (size_t i = 0; i < quads.size(); ++i) (*pixels)[i] = RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
  return true;
}

}  // namespace

std::vector<PixelRun> FindNonKeyRuns(const std::vector<COLORREF>& pixels, std::int32_t width, std::int32_t height,
                                     COLORREF key) {
  std::vector<PixelRun> runs;
  for (std::int32_t y = 0; y < height; ++y) {
    const COLORREF* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    std::int32_t x = 0;
    // Each pass skips key pixels and then measures one run. With K for the key, the row K A A K A
    // gives {1, y, 3} and {4, y, 5}.
    while (x < width) {
      while (x < width && row[x] == key) ++x;
      if (x == width) break;
      std::int32_t start = x;
      while (x < width && row[x] != key) ++x;
      runs.push_back(PixelRun{start, y, x});
    }
  }
  return runs;
}

classlib::Region KeyColourRegion(HBITMAP bitmap, COLORREF key) {
  std::vector<COLORREF> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (bitmap == nullptr || !ReadPixels(bitmap, &pixels, &width, &height)) return classlib::Region();
  // CombineRgn needs an existing region as its destination, so the union starts from an empty one.
  classlib::Region region = classlib::Region::Rectangle(0, 0, 0, 0);
  for (const PixelRun& run : FindNonKeyRuns(pixels, width, height, key)) {
    classlib::Region piece = classlib::Region::Rectangle(run.x0, run.y, run.x1, run.y + 1);
    CombineRgn(region.Get(), region.Get(), piece.Get(), RGN_OR);
  }
  return region;
}
