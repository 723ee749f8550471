/*
 * Paints square cells of a skin bitmap into rectangles: copied, stretched, tiled, or as a thumb
 * with two end caps and a tiled middle. The constructor selects the bitmap into a memory surface
 * that the drawing methods read from, and the destructor releases it. Copy, Tile and Thumb do
 * nothing while that surface is missing; TileFrom and Blit leave this check to them.
 */
#include "skin_cells.h"

#include <algorithm>

std::int32_t SkinCellSize(HBITMAP skin) {
  BITMAP info = {};
  if (skin == nullptr || GetObjectW(skin, sizeof(info), &info) == 0) return 0;
  // Whole-number division: a skin 144 pixels wide gives 16, one narrower than 9 pixels gives 0,
  // and with 0 the constructor makes no surface.
  return info.bmWidth / 9;
}

SkinCells::SkinCells(HBITMAP skin, std::int32_t cellSize) : cell_(cellSize) {
  if (skin == nullptr || cellSize <= 0) return;
  memory_ = CreateCompatibleDC(nullptr);
  // GDI lets a bitmap be selected into one device context at a time, so two of these objects must
  // not hold the same skin at once.
  if (memory_ != nullptr) previous_ = SelectObject(memory_, skin);
}

SkinCells::~SkinCells() {
  if (memory_ == nullptr) return;
  // The skin has to leave the surface first: it belongs to the caller, who cannot delete a bitmap
  // that is still selected.
  SelectObject(memory_, previous_);
  DeleteDC(memory_);
}

void SkinCells::Blit(HDC target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::int32_t sourceX, std::int32_t sourceY) const {
  if (width > 0 && height > 0) BitBlt(target, x, y, width, height, memory_, sourceX, sourceY, SRCCOPY);
}

void SkinCells::Copy(HDC target, const RECT& rect, std::int32_t column, std::int32_t row) const {
  if (!Valid()) return;
  const std::int32_t width = rect.right - rect.left;
  const std::int32_t height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  if (width == cell_ && height == cell_) {
    Blit(target, rect.left, rect.top, width, height, column * cell_, row * cell_);
    return;
  }
  SetStretchBltMode(target, COLORONCOLOR);
  StretchBlt(target, rect.left, rect.top, width, height, memory_, column * cell_, row * cell_, cell_, cell_, SRCCOPY);
}

void SkinCells::TileFrom(HDC target, const RECT& rect, const RECT& source) const {
  const std::int32_t sourceWidth = source.right - source.left;
  const std::int32_t sourceHeight = source.bottom - source.top;
  // A step of 0 would keep the loops below from ending. Thumb gets here with an empty middle when
  // the cell is 6 pixels or less.
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  for (std::int32_t y = rect.top; y < rect.bottom; y += sourceHeight) {
    const std::int32_t height = std::min<std::int32_t>(sourceHeight, rect.bottom - y);
    for (std::int32_t x = rect.left; x < rect.right; x += sourceWidth) {
      const std::int32_t width = std::min<std::int32_t>(sourceWidth, rect.right - x);
      Blit(target, x, y, width, height, source.left, source.top);
    }
  }
}

void SkinCells::Tile(HDC target, const RECT& rect, std::int32_t column, std::int32_t row) const {
  if (!Valid()) return;
  const RECT cell = {column * cell_, row * cell_, (column + 1) * cell_, (row + 1) * cell_};
  TileFrom(target, rect, cell);
}

void SkinCells::Thumb(HDC target, const RECT& rect, std::int32_t column, std::int32_t row, bool vertical) const {
  if (!Valid() || IsRectEmpty(&rect)) return;
  const std::int32_t left = column * cell_;
  const std::int32_t top = row * cell_;
  const std::int32_t cap = std::min(kThumbCap, cell_ / 2);
  if (vertical) {
    const std::int32_t width = rect.right - rect.left;
    // With cells of 16, a thumb 40 high gets caps of 3 and 34 rows between them, tiled from 10
    // source rows as 10, 10, 10 and 4. One 4 high gets caps of 2 and no middle.
    const std::int32_t capHeight = std::min<std::int32_t>(cap, (rect.bottom - rect.top) / 2);
    const RECT middle = {left, top + cap, left + cell_, top + cell_ - cap};
    TileFrom(target, {rect.left, rect.top + capHeight, rect.right, rect.bottom - capHeight}, middle);
    Blit(target, rect.left, rect.top, std::min(width, cell_), capHeight, left, top);
    Blit(target, rect.left, rect.bottom - capHeight, std::min(width, cell_), capHeight, left, top + cell_ - capHeight);
  } else {
    const std::int32_t height = rect.bottom - rect.top;
    const std::int32_t capWidth = std::min<std::int32_t>(cap, (rect.right - rect.left) / 2);
    const RECT middle = {left + cap, top, left + cell_ - cap, top + cell_};
    TileFrom(target, {rect.left + capWidth, rect.top, rect.right - capWidth, rect.bottom}, middle);
    Blit(target, rect.left, rect.top, capWidth, std::min(height, cell_), left, top);
    Blit(target, rect.right - capWidth, rect.top, capWidth, std::min(height, cell_), left + cell_ - capWidth, top);
  }
}
