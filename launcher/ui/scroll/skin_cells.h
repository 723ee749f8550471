// Drawing from a skin bitmap cut into square cells: cell (column, row) is the
// square (column * s, row * s) of side s. The scroll bars and their frame
// draw every part this way.
#pragma once

#include <windows.h>

#include <cstdint>

// The skin bitmap selected into a memory surface for the lifetime of the
// object. Valid() is false without a bitmap or when the cell size is 0.
class SkinCells {
 public:
  SkinCells(HBITMAP skin, std::int32_t cellSize);
  ~SkinCells();
  SkinCells(const SkinCells&) = delete;
  SkinCells& operator=(const SkinCells&) = delete;

  bool Valid() const { return memory_ != nullptr; }

  // The cell copied into the rectangle: a plain copy when the rectangle is
  // exactly one cell, stretched otherwise.
  void Copy(HDC target, const RECT& rect, std::int32_t column, std::int32_t row) const;
  // The cell repeated over the rectangle from its top left, the last column
  // and row cut to fit.
  void Tile(HDC target, const RECT& rect, std::int32_t column, std::int32_t row) const;
  // A thumb: the cell's first and last `kThumbCap` pixels along the bar at the
  // thumb's ends and its middle tiled between them. Nothing for an empty
  // rectangle.
  void Thumb(HDC target, const RECT& rect, std::int32_t column, std::int32_t row, bool vertical) const;

  static constexpr std::int32_t kThumbCap = 3;

 private:
  void Blit(HDC target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t sourceX,
            std::int32_t sourceY) const;
  void TileFrom(HDC target, const RECT& rect, const RECT& source) const;

  HDC memory_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::int32_t cell_ = 0;
};

// The cell size of a skin: its width / 9; 0 without a bitmap.
std::int32_t SkinCellSize(HBITMAP skin);
