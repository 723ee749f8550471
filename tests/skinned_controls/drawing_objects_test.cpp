// The drawing objects and the pure parts of the controls: bitmap headers
// checked before use, key-colour runs, the slider's pixel position, the
// transparent label's colours and font, the memory surface and the layout
// table look-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_slider.h"
#include "bmp_button.h"
#include "classlib/resource_module.h"
#include "control_layout.h"
#include "dib.h"
#include "key_colour_region.h"
#include "picture.h"
#include "progress_mem_dc.h"
#include "resource_ids.h"
#include "transparent_static.h"

namespace {

// A bitmap from rows of text, one character per pixel: 'G' pure green,
// anything else almost green.
HBITMAP AlmostGreenBitmap(const std::vector<std::string>& rows) {
  // The width comes from the first row, and the other rows must be at least as long, because they
  // are indexed up to it.
  const LONG width = static_cast<LONG>(rows.front().size());
  const LONG height = static_cast<LONG>(rows.size());
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run from the top down, so that rows[0] is the top line of the
  // picture.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (LONG y = 0; y < height; ++y) {
    // A 32-bit pixel reads as 0x00RRGGBB, so the two values differ by one step of green. Rows of
    // 32-bit pixels have no padding, which is why y * width + x finds the pixel. The caller
    // deletes the bitmap.
    for (LONG x = 0; x < width; ++x) pixels[y * width + x] = rows[y][x] == 'G' ? 0x00FF00u : 0x00FE00u;
  }
  return bitmap;
}

// A packed DIB: header, then `extra` bytes (masks, colour table), then pixels.
std::vector<BYTE> PackedDib(LONG width, LONG height, WORD bits, DWORD compression, DWORD clrUsed, size_t extra,
                            size_t pixelBytes) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biCompression = compression;
  header.biClrUsed = clrUsed;
  // Everything after the header is zero; a test that needs a palette or pixels writes them in
  // afterwards.
  std::vector<BYTE> packed(sizeof(header) + extra + pixelBytes, 0);
  std::memcpy(packed.data(), &header, sizeof(header));
  return packed;
}

// The expected offsets are the 40-byte header plus 4 bytes for each palette entry or mask. 4-bit
// pixels have 16 entries, so 64 bytes, and 8-bit ones 256, so 1024. A count of used colours
// replaces that number, 2 giving 8 bytes, but 9999 is held to 256. Three bit masks take 12 bytes.
TEST(PackedDib, PixelsStartAfterTheHeaderMasksAndColourTable) {
  struct Case {
    const char* name;
    WORD bits;
    DWORD compression;
    DWORD clrUsed;
    size_t expectedOffset;
  };
  const Case cases[] = {
      {"4-bit", 4, BI_RGB, 0, 40 + 64},
      {"8-bit", 8, BI_RGB, 0, 40 + 1024},
      {"8-bit with 2 used colours", 8, BI_RGB, 2, 40 + 8},
      {"8-bit with too many used colours", 8, BI_RGB, 9999, 40 + 1024},
      {"1-bit", 1, BI_RGB, 0, 40 + 8},
      {"24-bit", 24, BI_RGB, 0, 40},
      {"24-bit with an optimising palette", 24, BI_RGB, 3, 40 + 12},
      {"32-bit with bit masks", 32, BI_BITFIELDS, 0, 40 + 12},
  };
  for (const Case& c : cases) {
    const LONG width = 4;
    const LONG height = 2;
    // Rows are padded to whole 32-bit units. Four pixels of 24 bits are 96 bits, so 12 bytes; four
    // of 1 bit still take 4 bytes.
    const size_t stride = ((static_cast<size_t>(width) * c.bits + 31) / 32) * 4;
    // The buffer holds exactly header, tables and pixels, so the same data less one byte must be
    // refused below.
    std::vector<BYTE> packed =
        PackedDib(width, height, c.bits, c.compression, c.clrUsed, c.expectedOffset - 40, stride * height);
    size_t offset = 0;
    size_t bytes = 0;
    ASSERT_TRUE(LocatePackedDibPixels(packed.data(), packed.size(), &offset, &bytes)) << c.name;
    EXPECT_EQ(offset, c.expectedOffset) << c.name;
    EXPECT_EQ(bytes, stride * height) << c.name;
    // One byte short: the pixels would be read beyond the resource.
    EXPECT_FALSE(LocatePackedDibPixels(packed.data(), packed.size() - 1, &offset, &bytes)) << c.name;
  }
}

TEST(PackedDib, HeadersThatDoNotFitAreRefused) {
  size_t offset = 0;
  size_t bytes = 0;
  // Two 24-bit pixels are 6 bytes, padded to 8, and two rows make the 16 bytes of pixels.
  std::vector<BYTE> good = PackedDib(2, 2, 24, BI_RGB, 0, 0, 16);
  ASSERT_TRUE(LocatePackedDibPixels(good.data(), good.size(), &offset, &bytes));
  EXPECT_FALSE(LocatePackedDibPixels(good.data(), 39, &offset, &bytes)) << "shorter than a header";

  // Starts from the header accepted above and applies one change, so each refusal has a single
  // cause.
  auto with = [](auto change) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    change(header);
    std::vector<BYTE> packed(sizeof(header) + 16, 0);
    std::memcpy(packed.data(), &header, sizeof(header));
    return packed;
  };
  // The large values check the arithmetic. In 32 bits, 0x40000000 rows of 8 bytes or 0x40000000
  // palette entries of 4 bytes would wrap to 0 and seem to fit in this small buffer. A header size
  // of 12 is that of the older core header, and 100000 is larger than the whole buffer.
  const std::vector<std::vector<BYTE>> bad = {
      with([](BITMAPINFOHEADER& h) { h.biSize = 12; }),
      with([](BITMAPINFOHEADER& h) { h.biSize = 100000; }),
      with([](BITMAPINFOHEADER& h) { h.biWidth = 0; }),
      with([](BITMAPINFOHEADER& h) { h.biWidth = -2; }),
      with([](BITMAPINFOHEADER& h) { h.biHeight = 0; }),
      with([](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF; }),
      with([](BITMAPINFOHEADER& h) { h.biHeight = 0x40000000; }),
      with([](BITMAPINFOHEADER& h) { h.biBitCount = 7; }),
      with([](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }),
      with([](BITMAPINFOHEADER& h) { h.biClrUsed = 0x40000000; }),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_FALSE(LocatePackedDibPixels(bad[i].data(), bad[i].size(), &offset, &bytes)) << "case " << i;
  }
  // Top-down rows are fine.
  std::vector<BYTE> topDown = with([](BITMAPINFOHEADER& h) { h.biHeight = -2; });
  // The sign of the height gives the row order; its size still counts two rows, so the same 16
  // bytes are enough.
  EXPECT_TRUE(LocatePackedDibPixels(topDown.data(), topDown.size(), &offset, &bytes));
}

// The system reads the three bit masks at bytes 40-52 whatever the header's
// size, so a header that ends between them would let it read past the
// resource: the 48-byte resource below (a 44-byte header and one 16-bit
// pixel) is refused, while the masks inside a 52-byte or larger header are fine.
TEST(PackedDib, BitMasksMustLieWhereTheSystemReadsThem) {
  struct Case {
    DWORD headerSize;
    bool accepted;
    size_t pixelOffset;
  };
  // 52 is the first size that contains all three masks, which end at 40 + 3 * 4. The masks are
  // then part of the header, so the pixels start right after it and no further 12 bytes are added.
  const Case cases[] = {{41, false, 0}, {44, false, 0}, {48, false, 0}, {51, false, 0},
                        {52, true, 52}, {sizeof(BITMAPV4HEADER), true, sizeof(BITMAPV4HEADER)}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER header = {};
    header.biSize = c.headerSize;
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = BI_BITFIELDS;
    std::vector<BYTE> packed(c.headerSize + 4, 0);  // the header, then one padded row
    // Copies the 40 bytes of the basic header whatever size it claims. The smallest buffer here
    // has 41 + 4 bytes, so the copy fits.
    std::memcpy(packed.data(), &header, sizeof(header));
    size_t offset = 0;
    size_t bytes = 0;
    EXPECT_EQ(LocatePackedDibPixels(packed.data(), packed.size(), &offset, &bytes), c.accepted)
        << "header of " << c.headerSize << " bytes in " << packed.size();
    if (c.accepted) {
      EXPECT_EQ(offset, c.pixelOffset) << c.headerSize;
    }
  }
}

TEST(Dib, TakesItsColoursFromTheUsedPartOfThePalette) {
  // 8 bits with two used colours: index 1 is red, and the pixels follow at 40 + 8.
  std::vector<BYTE> packed = PackedDib(4, 1, 8, BI_RGB, 2, 8, 4);
  // RGBQUAD stores blue, green, red and a reserved byte in that order, so the second entry is pure
  // red.
  const RGBQUAD palette[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
  std::memcpy(packed.data() + 40, palette, sizeof(palette));
  const BYTE pixels[4] = {1, 0, 1, 1};
  std::memcpy(packed.data() + 48, pixels, sizeof(pixels));
  size_t offset = 0;
  size_t bytes = 0;
  ASSERT_TRUE(LocatePackedDibPixels(packed.data(), packed.size(), &offset, &bytes));
  CDIB dib;
  // Create gets the pixel address and byte count that LocatePackedDibPixels found. An offset that
  // assumed a full palette of 256 entries would point past the end of this 52-byte buffer.
  ASSERT_TRUE(dib.Create(reinterpret_cast<const BITMAPINFO*>(packed.data()), packed.data() + offset, bytes));
  Picture picture = ReadBitmap(dib.Get());
  ASSERT_EQ(picture.width, 4);
  EXPECT_EQ(picture.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(picture.At(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(picture.At(3, 0), RGB(255, 0, 0));
}

TEST(Dib, LoadsFromTheResourceLibraryAndMakesTheFrameBuffer) {
  CDIB dib;
  // No resource module is set yet, and the program itself holds no such bitmap. The same call
  // succeeds below once the library is named as the source.
  EXPECT_FALSE(dib.LoadFromResource(IDB_MESSAGE_BOX_BACKGROUND)) << "not in the test program";
  HMODULE library = LoadLibraryW(L"Brevanix.dll");
  ASSERT_NE(library, nullptr);
  classlib::SetResourceModule(library);
  ASSERT_TRUE(dib.LoadFromResource(IDB_MESSAGE_BOX_BACKGROUND));
  EXPECT_EQ(dib.Size().cx, 360);
  EXPECT_EQ(dib.Size().cy, 185);
  DIBSECTION section = {};
  // GetObject fills a whole DIBSECTION for a DIB section alone; for a device-dependent bitmap it
  // returns the smaller size of BITMAP.
  EXPECT_EQ(GetObjectW(dib.Get(), sizeof(section), &section), static_cast<int>(sizeof(section))) << "a DIB section";
  // The object still holds the bitmap loaded above, so this also checks that a failed load drops
  // the old one.
  EXPECT_FALSE(dib.LoadFromResource(4321));
  EXPECT_FALSE(dib) << "a failed load leaves the object empty";
  // The module setting is shared by the whole program, so it is cleared before the library is
  // freed; a later load would otherwise use a stale handle.
  classlib::SetResourceModule(nullptr);
  FreeLibrary(library);

  // The frame buffer has a fixed size and needs no resource, so it can be made after the library
  // is gone.
  ASSERT_TRUE(dib.Create32());
  ASSERT_EQ(GetObjectW(dib.Get(), sizeof(section), &section), static_cast<int>(sizeof(section)));
  EXPECT_EQ(section.dsBmih.biWidth, 1122);
  EXPECT_EQ(section.dsBmih.biHeight, 692);
  EXPECT_EQ(section.dsBmih.biBitCount, 32);
}

TEST(KeyColourRuns, OnlyExactGreenIsCutAway) {
  const COLORREF G = RGB(0, 255, 0);
  const COLORREF N = RGB(0, 254, 0);
  const COLORREF B = RGB(10, 20, 30);
  struct Case {
    const char* name;
    std::vector<COLORREF> pixels;
    std::int32_t width;
    // Each run is x0, y, x1, where x1 is the column after the last one kept.
    std::vector<std::vector<std::int32_t>> runs;
  };
  // In the second case, G B over G G, the pixel in column 1 of row 0 gives the run 1 to 2, which
  // must be closed by the end of the row, and row 1 gives none. In the third, N G B N splits into
  // 0 to 1 and 2 to 4, because N differs from the key colour by one step.
  const Case cases[] = {
      {"all green", {G, G, G, G}, 2, {}},
      {"last pixel of a row", {G, B, G, G}, 2, {{1, 0, 2}}},
      {"almost green stays", {N, G, B, N}, 4, {{0, 0, 1}, {2, 0, 4}}},
      {"a green row leaves a gap", {B, B, G, G, B, B}, 2, {{0, 0, 2}, {0, 2, 2}}},
  };
  for (const Case& c : cases) {
    std::int32_t height = static_cast<std::int32_t>(c.pixels.size()) / c.width;
    std::vector<PixelRun> runs = FindNonKeyRuns(c.pixels, c.width, height, G);
    // Stops here on a wrong count, since the loop indexes both lists by the same number.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].x0, c.runs[i][0]) << c.name;
      EXPECT_EQ(runs[i].y, c.runs[i][1]) << c.name;
      EXPECT_EQ(runs[i].x1, c.runs[i][2]) << c.name;
    }
  }
}

TEST(KeyColourRegion, FromABitmap) {
  // The dots are the pixels to keep: column 1 of the top row, and columns 0 and 1 of the bottom
  // row.
  HBITMAP bitmap = AlmostGreenBitmap({"G.G", "GGG", "..G"});
  classlib::Region region = KeyColourRegion(bitmap, RGB(0, 255, 0));
  ASSERT_TRUE(region);
  EXPECT_FALSE(region.Contains(0, 0));
  EXPECT_TRUE(region.Contains(1, 0));
  EXPECT_FALSE(region.Contains(1, 1)) << "a wholly green row is a gap";
  EXPECT_TRUE(region.Contains(0, 2));
  EXPECT_TRUE(region.Contains(1, 2));
  EXPECT_FALSE(region.Contains(2, 2));
  DeleteObject(bitmap);
  // Without a bitmap the result is an empty region object, which tests as false.
  EXPECT_FALSE(KeyColourRegion(nullptr, RGB(0, 255, 0)));
}

// The filled part is the share of the width left between the margins, added to the left margin and
// cut to a whole pixel. With margins of 10 and a width of 300, position 50 of 100 gives 10 + 280 /
// 2 = 150, and position 0 gives 10. One third of 10 gives 3. An empty range such as 7 to 7 gives
// the left margin, and values outside the range count as its nearest end.
TEST(SliderPixel, FilledColumnsForPositionsAndRanges) {
  struct Case {
    std::int32_t value, minimum, maximum, width, left, right, expected;
  };
  const Case cases[] = {
      {0, 0, 100, 300, 0, 0, 0},      {100, 0, 100, 300, 0, 0, 300}, {50, 0, 100, 300, 0, 0, 150},
      {33, 0, 100, 410, 0, 0, 135},   {1, 0, 3, 10, 0, 0, 3},        {50, 0, 100, 300, 10, 10, 150},
      {0, 0, 100, 300, 10, 10, 10},   {7, 7, 7, 300, 0, 0, 0},       {7, 7, 7, 300, 5, 0, 5},
      {150, 0, 100, 300, 0, 0, 300},  {-5, 0, 100, 300, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SliderPixel(c.value, c.minimum, c.maximum, c.width, c.left, c.right), c.expected)
        << c.value << " in " << c.minimum << ".." << c.maximum << " of " << c.width;
  }
}

// Attaches a label to a static window that stays hidden. The tests pass its device context to
// CtlColor directly, so no painting or parent window is involved.
class LabelTest : public testing::Test {
 protected:
  void SetUp() override {
    handle_ = CreateWindowExW(0, L"STATIC", L"label", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(label_.Subclass(handle_));
    dc_ = GetDC(handle_);
  }
  void TearDown() override {
    // The context belongs to the window, so it is given back while the window still exists.
    ReleaseDC(handle_, dc_);
    DestroyWindow(handle_);
  }
  HWND handle_ = nullptr;
  HDC dc_ = nullptr;
  CTransparentStatic label_;
};

TEST_F(LabelTest, WithoutABackgroundAnswersWithTheHollowBrush) {
  EXPECT_EQ(label_.backgroundColour, CTransparentStatic::kNoBackground) << "starts without a background";
  label_.textColour = RGB(1, 2, 3);
  // Sets the opposite mode first, so that the transparent mode found below can come from CtlColor
  // alone.
  SetBkMode(dc_, OPAQUE);
  // The hollow brush paints nothing, so whatever lies behind the label stays visible.
  EXPECT_EQ(label_.CtlColor(dc_), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetBkMode(dc_), TRANSPARENT);
  EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
}

TEST_F(LabelTest, WithTheKeyColourAnswersWithAGreenBrush) {
  label_.backgroundColour = RGB(0, 255, 0);
  HBRUSH brush = label_.CtlColor(dc_);
  LOGBRUSH described = {};
  // Reads the brush back as a description, since a handle alone does not tell its colour.
  ASSERT_EQ(GetObjectW(brush, sizeof(described), &described), static_cast<int>(sizeof(described)));
  EXPECT_EQ(described.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(described.lbColor, RGB(0, 255, 0));
  // The text background must match the brush, or the cells behind the letters would stand out from
  // the rest of the label.
  EXPECT_EQ(GetBkColor(dc_), RGB(0, 255, 0));
  // The brush is replaced on every request; back to none gives the stock one.
  label_.backgroundColour = CTransparentStatic::kNoBackground;
  EXPECT_EQ(label_.CtlColor(dc_), GetStockObject(NULL_BRUSH));
}

TEST_F(LabelTest, FontHeightIsTwelvePlusTheOffset) {
  label_.sizeOffset = 2;
  ASSERT_TRUE(label_.CreateTextFont());
  LOGFONTW font = {};
  GetObjectW(label_.Font(), sizeof(font), &font);
  // 12 + 2. A positive height is that of the character cell; a negative one would measure the
  // letters without their internal leading.
  EXPECT_EQ(font.lfHeight, 14);
  EXPECT_STREQ(font.lfFaceName, L"宋体");
}

// Works on a 20 by 20 bitmap in memory, so nothing on the real screen affects the pixels compared.
TEST(ProgressMemDC, ComposesInMemoryAndCopiesOnceAtTheEnd) {
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  // Keeps the context's first bitmap for the end: the canvas has to be selected out before it can
  // be deleted.
  HGDIOBJ old = SelectObject(target, canvas);
  RECT all = {0, 0, 20, 20};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(target, &all, blue);
  // With false as its last argument the buffer starts out filled with the target's background
  // colour; this one differs from both blue and red, so the fill can be recognised.
  SetBkColor(target, RGB(200, 200, 200));
  {
    RECT area = {5, 5, 15, 15};
    // The copy to the target happens when the buffer goes out of scope, so the inner block decides
    // when the result appears.
    CProgressMemDC buffer(target, &area, false);
    EXPECT_TRUE(buffer.InMemory());
    // The point is given in the target's coordinates, although the buffer's area starts at 5, 5.
    // An offset lost on the way would put the red pixel somewhere else.
    SetPixel(buffer.Get(), 6, 6, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target, 6, 6), RGB(0, 0, 255)) << "nothing reaches the target before the end";
  }
  EXPECT_EQ(GetPixel(target, 6, 6), RGB(255, 0, 0)) << "drawn in the target's coordinates";
  EXPECT_EQ(GetPixel(target, 10, 10), RGB(200, 200, 200)) << "filled with the background colour";
  EXPECT_EQ(GetPixel(target, 2, 2), RGB(0, 0, 255)) << "outside the rectangle untouched";
  {
    RECT area = {0, 0, 10, 10};
    // With true the buffer starts from what the target shows, here the red pixel that the first
    // block left at 6, 6.
    CProgressMemDC buffer(target, &area, true);
    EXPECT_EQ(GetPixel(buffer.Get(), 6, 6), RGB(255, 0, 0)) << "started from the target's pixels";
  }
  SelectObject(target, old);
  DeleteObject(blue);
  DeleteObject(canvas);
  DeleteDC(target);
}

TEST(ControlLayoutTable, FindsTheFirstRecordAndEmptyTablesChangeNothing) {
  classlib::Window a;
  classlib::Window b;
  // The window a stands in the table twice and the first record must win, with a left edge of 1
  // and not 9. The record with the null window ends the table.
  const ControlLayout table[] = {
      {&a, 1, 1, 2, 3, 4}, {&b, 0, 5, 6, 7, 8}, {&a, 1, 9, 9, 9, 9}, {nullptr, 0, 0, 0, 0, 0}};
  std::optional<RECT> found = FindControlLayout(table, &a);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->left, 1);
  EXPECT_EQ(found->bottom, 4);
  EXPECT_EQ(FindControlLayout(table, &b)->left, 5);
  classlib::Window c;
  EXPECT_FALSE(FindControlLayout(table, &c).has_value());
  // The null window alone marks the end, although the other fields of that record are filled in.
  const ControlLayout empty[] = {{nullptr, 1, 1, 2, 3, 4}, {&a, 1, 1, 2, 3, 4}};
  EXPECT_FALSE(FindControlLayout(empty, &a).has_value());
}

// A table that ends at once changes nothing: the records after its end would
// move, show and enable the windows below.
TEST(ControlLayoutTable, NothingAfterTheEndIsApplied) {
  HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  // Created hidden, 10 pixels wide at 50, so a right edge of 60 below shows that it was neither
  // moved nor resized.
  HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 50, 60, 10, 10, host, nullptr, nullptr, nullptr);
  // Created hidden and disabled, so a layout that was applied by mistake would show in both states
  // as well as in the position.
  HWND buttonWindow = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_DISABLED | BS_OWNERDRAW, 70, 80, 20, 20, host,
                                      nullptr, nullptr, nullptr);
  classlib::Window control;
  ASSERT_TRUE(control.Subclass(label));
  CBmpButton button;
  ASSERT_TRUE(button.Subclass(buttonWindow));
  // GetWindowRect gives screen coordinates. Mapping both corners into the host makes them
  // comparable with the numbers used at creation.
  auto placeOf = [host](HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };

  // The second record is one that would take effect if the loop ran past the end: it names a real
  // window and another place.
  const ControlLayout empty[] = {{nullptr, 1, 1, 2, 3, 4}, {&control, 1, 1, 2, 3, 4}};
  ApplyControlLayout(empty);
  const ButtonLayout noButtons[] = {{nullptr, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},
                                    {&button, 1, 1, 5, 5, 30, 30, 1, IDB_MESSAGE_BOX_OK_NORMAL,
                                     IDB_MESSAGE_BOX_OK_NORMAL, IDB_MESSAGE_BOX_OK_NORMAL, IDB_MESSAGE_BOX_OK_NORMAL,
                                     RGB(0, 255, 0)}};
  ApplyButtonLayout(noButtons);

  EXPECT_EQ(placeOf(label).left, 50);
  EXPECT_EQ(placeOf(label).right, 60);
  // Reads the style bit because the host itself is hidden, and IsWindowVisible would report false
  // for its children in either case.
  EXPECT_EQ(GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(placeOf(buttonWindow).left, 70);
  // The top of 80 plus the height of 20.
  EXPECT_EQ(placeOf(buttonWindow).bottom, 100);
  EXPECT_EQ(GetWindowLongPtrW(buttonWindow, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_FALSE(IsWindowEnabled(buttonWindow));
  // Destroys the two child windows along with the host.
  DestroyWindow(host);
}

// The stand-in library holds every face of the main window's button table,
// in the button's size, shaped by green corners, each state its own picture.
TEST(StandInFaces, EveryMainWindowButtonHasFourDistinctFacesOfItsSize) {
  HMODULE library = LoadLibraryW(L"Brevanix.dll");
  ASSERT_NE(library, nullptr);
  classlib::SetResourceModule(library);
  struct Button {
    const char* name;
    LONG width, height;
    // In the order normal, pressed, hover, disabled.
    UINT faces[4];
  };
  // Some rows name the same face twice or more, as the message box buttons do for hover and
  // disabled. The comparison below allows for that.
  const Button buttons[] = {
      {"start game", 125, 125, {IDB_START_NORMAL, IDB_START_PRESSED, IDB_START_HOVER, IDB_START_DISABLED}},
      {"stop", 52, 50, {IDB_STOP_NORMAL, IDB_STOP_PRESSED, IDB_STOP_HOVER, IDB_STOP_DISABLED}},
      {"settings", 92, 28, {IDB_SETTINGS_NORMAL, IDB_SETTINGS_PRESSED, IDB_SETTINGS_HOVER, IDB_SETTINGS_DISABLED}},
      {"registration", 111, 40,
       {IDB_REGISTRATION_NORMAL, IDB_REGISTRATION_PRESSED, IDB_REGISTRATION_HOVER, IDB_REGISTRATION_DISABLED}},
      {"recharge", 111, 40, {IDB_RECHARGE_NORMAL, IDB_RECHARGE_PRESSED, IDB_RECHARGE_HOVER, IDB_RECHARGE_DISABLED}},
      {"official site", 111, 40,
       {IDB_OFFICIAL_SITE_NORMAL, IDB_OFFICIAL_SITE_PRESSED, IDB_OFFICIAL_SITE_HOVER, IDB_OFFICIAL_SITE_DISABLED}},
      {"forum", 111, 40, {IDB_FORUM_NORMAL, IDB_FORUM_PRESSED, IDB_FORUM_HOVER, IDB_FORUM_DISABLED}},
      {"customer service", 111, 40,
       {IDB_CUSTOMER_SERVICE_NORMAL, IDB_CUSTOMER_SERVICE_PRESSED, IDB_CUSTOMER_SERVICE_HOVER,
        IDB_CUSTOMER_SERVICE_DISABLED}},
      {"minimise", 27, 27, {IDB_MINIMISE_NORMAL, IDB_MINIMISE_PRESSED, IDB_MINIMISE_HOVER, IDB_MINIMISE_DISABLED}},
      {"close", 27, 27, {IDB_CLOSE_NORMAL, IDB_CLOSE_PRESSED, IDB_CLOSE_HOVER, IDB_CLOSE_DISABLED}},
      {"download", 92, 28, {IDB_DOWNLOAD_NORMAL, IDB_DOWNLOAD_PRESSED, IDB_DOWNLOAD_HOVER, IDB_DOWNLOAD_DISABLED}},
      {"message box OK", 94, 28,
       {IDB_MESSAGE_BOX_OK_NORMAL, IDB_MESSAGE_BOX_OK_PRESSED, IDB_MESSAGE_BOX_OK_HOVER, IDB_MESSAGE_BOX_OK_HOVER}},
      {"message box Cancel", 94, 28,
       {IDB_MESSAGE_BOX_CANCEL_NORMAL, IDB_MESSAGE_BOX_CANCEL_PRESSED, IDB_MESSAGE_BOX_CANCEL_HOVER,
        IDB_MESSAGE_BOX_CANCEL_HOVER}},
      {"updating indicator", 125, 125,
       {IDB_UPDATING_INDICATOR, IDB_UPDATING_INDICATOR_DIM, IDB_UPDATING_INDICATOR_DIM, IDB_UPDATING_INDICATOR_DIM}},
  };
  for (const Button& b : buttons) {
    // One sample per face, taken at an eighth of the width plus 3 and at half the height. For a
    // button of 94 by 28 that is the point 14, 14.
    COLORREF centres[4] = {};
    for (int i = 0; i < 4; ++i) {
      CDIB face;
      ASSERT_TRUE(face.LoadFromResource(b.faces[i])) << b.name << " " << b.faces[i];
      EXPECT_EQ(face.Size().cx, b.width) << b.name;
      EXPECT_EQ(face.Size().cy, b.height) << b.name;
      Picture picture = ReadBitmap(face.Get());
      EXPECT_EQ(picture.At(0, 0), RGB(0, 255, 0)) << b.name << ": a see-through corner";
      // A point between the glyph and the rim.
      centres[i] = picture.At(b.width / 8 + 3, b.height / 2);
      EXPECT_NE(centres[i], RGB(0, 255, 0)) << b.name;
      // Also builds the shape from the face, so that green in the middle of a picture, which would
      // make a hole in the button, is noticed.
      classlib::Region shape = KeyColourRegion(face.Get(), RGB(0, 255, 0));
      EXPECT_TRUE(shape.Contains(b.width / 2, b.height / 2)) << b.name;
    }
    // Compares the six pairs of faces once each.
    for (int i = 0; i < 4; ++i) {
      for (int j = i + 1; j < 4; ++j) {
        // Two states that share one resource have equal samples by nature, so such pairs are left
        // out.
        if (b.faces[i] != b.faces[j]) {
          EXPECT_NE(centres[i], centres[j]) << b.name << " faces " << i << ", " << j;
        }
      }
    }
  }
  // Clears the shared setting before the library it names is freed.
  classlib::SetResourceModule(nullptr);
  FreeLibrary(library);
}

}  // namespace
