// Where the parts of a skinned scroll bar lie along the bar, and which scroll
// position a thumb drag stands for. Pure arithmetic, no window code, so the
// numbers can be checked as a table.
//
// A bar of length L with skin cells of size s: arrows at both ends, the track
// between them, the thumb inside the track. Spans run along the bar (y for a
// vertical bar, x for a horizontal one).
#pragma once

#include <cstdint>

// The standard scroll codes name the parts of the bar.
namespace scroll_part {
constexpr std::int32_t kNone = -1;
constexpr std::int32_t kLineUp = 0;    // up or left arrow
constexpr std::int32_t kLineDown = 1;  // down or right arrow
constexpr std::int32_t kPageUp = 2;    // track before the thumb
constexpr std::int32_t kPageDown = 3;  // track after the thumb
constexpr std::int32_t kThumb = 5;
}  // namespace scroll_part

// The bar's scroll state; trackPosition is -1 while no thumb drag runs.
struct ScrollValues {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::uint32_t page = 0;
  std::int32_t position = 0;
  std::int32_t trackPosition = -1;
};

// A stretch along the bar, [begin, end).
struct BarSpan {
  std::int32_t begin = 0;
  std::int32_t end = 0;
  bool operator==(const BarSpan& other) const { return begin == other.begin && end == other.end; }
};

// How many positions the thumb can take beyond the first: maximum - minimum
// - page + 1. Zero or less means there is nothing to scroll (a page as large
// as the range or larger, or an empty range).
std::int64_t ScrollableSteps(const ScrollValues& values);

// The drawing rule hides the thumb when there is nothing to scroll; hit
// testing and dragging keep it.
enum class ThumbRule { kForDrawing, kForInput };

struct BarLayout {
  std::int32_t length = 0;  // L
  std::int32_t arrow = 0;   // a: s, or L / 2 when no track is left
  std::int32_t track = 0;   // g = L - 2s, at least 0
  std::int32_t thumb = 0;   // t
  std::int32_t offset = 0;  // o: thumb start within the track

  // The part's span; an unknown part gives an empty span at 0.
  BarSpan PartSpan(std::int32_t part) const;
  // The part under a point along the bar; scroll_part::kNone before the bar.
  std::int32_t HitTest(std::int32_t along) const;
};

// Lays the bar out. Every division is guarded: an empty range or a page
// larger than the range gives no thumb movement (the thumb, if any, sits in
// the middle), and the thumb never leaves the track.
BarLayout LayOutBar(std::int32_t length, std::int32_t cellSize, const ScrollValues& values, ThumbRule rule);

// The position a thumb drag reaches when the mouse moved `delta` pixels along
// the bar since the drag began at `startPosition`, kept within minimum and
// the last scrollable position.
std::int32_t DragPosition(std::int32_t length, std::int32_t cellSize, const ScrollValues& values,
                          std::int32_t startPosition, std::int32_t delta);
