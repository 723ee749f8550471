/*
 * Turns scroll values and a bar length into pixel spans, and a mouse movement back into a
 * position. LayOutBar fixes track, arrows, thumb and offset in that order; PartSpan and HitTest
 * only read the finished layout, and DragPosition lays the bar out again to learn the free track.
 * Products are taken in 64 bits, since position times pixels can exceed 32.
 */
#include "scroll_bar_geometry.h"

#include <algorithm>

namespace {

// Below this track length the thumb is not shown; it is also the shortest thumb.
constexpr std::int32_t kMinimumThumb = 6;

// The thumb takes the page's share of the range: page 10 of 0..99 on a track of 200 gives 10 * 200
// / 100 = 20.
std::int32_t ThumbLength(std::int32_t track, const ScrollValues& values, ThumbRule rule) {
  if (track < kMinimumThumb) return 0;
  const std::int64_t rangeSize = static_cast<std::int64_t>(values.maximum) - values.minimum + 1;
  if (rangeSize <= 0) return 0;
  if (rule == ThumbRule::kForDrawing && ScrollableSteps(values) <= 0) return 0;
  std::int64_t thumb = static_cast<std::int64_t>(values.page) * track / rangeSize;
  // The early return for a short track keeps the clamp's lower bound from exceeding its upper one.
  thumb = std::clamp<std::int64_t>(thumb, kMinimumThumb, track);
  return static_cast<std::int32_t>(thumb);
}

}  // namespace

std::int64_t ScrollableSteps(const ScrollValues& values) {
  return static_cast<std::int64_t>(values.maximum) - values.minimum - static_cast<std::int64_t>(values.page) + 1;
}

BarLayout LayOutBar(std::int32_t length, std::int32_t cellSize, const ScrollValues& values, ThumbRule rule) {
  BarLayout layout;
  layout.length = std::max(length, 0);
  layout.track = std::max(layout.length - 2 * cellSize, 0);
  // Without a track the arrows share the bar: length 20 with cells of 16 gives two arrows of 10.
  layout.arrow = layout.track == 0 ? layout.length / 2 : cellSize;
  layout.thumb = ThumbLength(layout.track, values, rule);
  const std::int32_t freeTrack = layout.track - layout.thumb;
  const std::int64_t steps = ScrollableSteps(values);
  if (steps <= 0) {
    layout.offset = freeTrack / 2;
  } else {
    const std::int64_t shown = values.trackPosition != -1 ? values.trackPosition : values.position;
    // Track 200, thumb 20 and 90 steps put position 45 at 45 * 180 / 90 = 90.
    layout.offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(shown * freeTrack / steps, 0, freeTrack));
  }
  return layout;
}

BarSpan BarLayout::PartSpan(std::int32_t part) const {
  const std::int32_t thumbStart = arrow + offset;
  switch (part) {
    case scroll_part::kLineUp: return {0, arrow};
    case scroll_part::kPageUp: return {arrow, thumbStart};
    case scroll_part::kThumb: return {thumbStart, thumbStart + thumb};
    case scroll_part::kPageDown: return {thumbStart + thumb, length - arrow};
    case scroll_part::kLineDown: return {length - arrow, length};
    default: return {};
  }
}

std::int32_t BarLayout::HitTest(std::int32_t along) const {
  if (along < 0) return scroll_part::kNone;
  if (along < arrow) return scroll_part::kLineUp;
  if (along < arrow + offset) return scroll_part::kPageUp;
  if (along < arrow + offset + thumb) return scroll_part::kThumb;
  if (along < length - arrow) return scroll_part::kPageDown;
  return scroll_part::kLineDown;
}

std::int32_t DragPosition(std::int32_t length, std::int32_t cellSize, const ScrollValues& values,
                          std::int32_t startPosition, std::int32_t delta) {
  const std::int64_t steps = ScrollableSteps(values);
  if (steps <= 0) return values.minimum;
  const BarLayout layout = LayOutBar(length, cellSize, values, ThumbRule::kForInput);
  const std::int64_t freeTrack = layout.track - layout.thumb;
  // The inverse of the offset: with 180 free pixels and 90 steps, 18 pixels move 9 positions.
  const std::int64_t moved = freeTrack == 0 ? 0 : static_cast<std::int64_t>(delta) * steps / freeTrack;
  const std::int64_t wanted = startPosition + moved;
  if (wanted < values.minimum) return values.minimum;
  return static_cast<std::int32_t>(std::min(wanted, steps));
}
