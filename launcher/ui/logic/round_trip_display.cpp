/*
 * Turns a measured time into its text and colour, and a row's rectangle into the places of its
 * pieces. RoundTripOfSlot gives the value that DisplayRoundTrip takes; the width of the resulting
 * text has to be known before LayOutServerRow can place it. Nothing is kept between calls, and the
 * only shared data read is g_pingResults.
 */
#include "round_trip_display.h"

#include <algorithm>
#include <cwchar>

#include "ping_results.h"

RoundTripDisplay DisplayRoundTrip(std::int32_t milliseconds) {
  RoundTripDisplay display;
  if (milliseconds == kPingNotMeasured) return display;
  // The not-measured value is negative too, so it must be sorted out before this test or it would
  // show as maintenance.
  if (milliseconds < 0) {
    display.text = L"维护中";
    display.colour = kRoundTripMaintenance;
    return display;
  }
  display.text = std::to_wstring(milliseconds == 0 ? 1 : milliseconds) + L" ms";
  if (milliseconds <= 100) {
    display.colour = kRoundTripGood;
  } else if (milliseconds < 300) {
    display.colour = kRoundTripFair;
  } else {
    display.colour = kRoundTripSlow;
  }
  return display;
}

std::int32_t RoundTripOfSlot(std::uint16_t slot) {
  return slot < kPingResultCount ? g_pingResults[slot].load() : kRoundTripWithoutSlot;
}

ServerRowLayout LayOutServerRow(const RECT& row, std::int32_t visibleRight, std::int32_t nameHeight,
                                std::int32_t bitmapHeight, std::int32_t roundTripWidth) {
  ServerRowLayout layout;
  layout.bitmapLeft = row.left;
  layout.bitmapTop = row.top + (row.bottom - row.top - bitmapHeight) / 2;
  const std::int32_t textTop = row.top + 1;
  const std::int32_t textBottom = row.bottom - 1;
  const std::int32_t nameLeft = row.left + 10;
  // Centres the name between the inset edges: a row from 0 to 20 with a name height of 12 gives 1
  // + (19 - 12 - 1) / 2 = 4.
  const std::int32_t top = textTop + (textBottom - nameHeight - textTop) / 2;
  std::int32_t roundTripLeft = nameLeft + kRoundTripOffset;
  // With row.left 0, visibleRight 150 and a width of 50, 115 + 50 passes the edge, so the text
  // moves to 100 and the name ends at 96.
  if (roundTripLeft + roundTripWidth > visibleRight) {
    roundTripLeft = std::max(nameLeft, visibleRight - roundTripWidth);
  }
  layout.roundTripRect = {roundTripLeft, top, std::max(roundTripLeft, visibleRight), textBottom};
  layout.nameRect = {nameLeft, top, std::max(nameLeft, roundTripLeft - kNameGap), textBottom};
  return layout;
}

void CopyRowText(const std::wstring& name, wchar_t* buffer, std::int32_t capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  std::size_t length = name.size();
  if (length >= static_cast<std::size_t>(capacity)) {
    length = static_cast<std::size_t>(capacity) - 1;
    // Never keep the first half of a surrogate pair without its second.
    if (length > 0 && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) --length;
  }
  std::wmemcpy(buffer, name.data(), length);
  buffer[length] = L'\0';
}
