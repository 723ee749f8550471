// How the server tree shows a server's round trip beside its name: the text
// and the colour that grades it, and where a row's pieces go.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

constexpr COLORREF kServerNameColour = RGB(255, 255, 255);
constexpr COLORREF kRoundTripGood = RGB(153, 255, 0);         // 0 to 100 ms
constexpr COLORREF kRoundTripFair = RGB(230, 175, 38);        // 101 to 299 ms
constexpr COLORREF kRoundTripSlow = RGB(255, 173, 0);         // 300 ms and more
constexpr COLORREF kRoundTripMaintenance = RGB(137, 135, 136);  // unreachable

// What a record without a slot in the table shows.
constexpr std::int32_t kRoundTripWithoutSlot = 65535;

struct RoundTripDisplay {
  std::wstring text;  // empty: nothing is drawn (not measured yet)
  COLORREF colour = kRoundTripGood;
};

// The display of a round-trip value: -2 nothing; any other negative value
// "维护中"; 0 is shown as "1 ms"; otherwise "N ms" graded by its size.
RoundTripDisplay DisplayRoundTrip(std::int32_t milliseconds);

// The value shown for a record's ping slot: the slot's result, or 65535 for
// a slot outside the table.
std::int32_t RoundTripOfSlot(std::uint16_t slot);

// Where a row's pieces are drawn, in the tree's client coordinates.
struct ServerRowLayout {
  std::int32_t bitmapLeft;
  std::int32_t bitmapTop;
  RECT nameRect;       // the name, cut with an ellipsis at its right edge
  RECT roundTripRect;  // kRoundTripOffset right of the name's left edge
};
constexpr std::int32_t kRoundTripOffset = 105;
// Space kept between a cut name and the round-trip text.
constexpr std::int32_t kNameGap = 4;

// `row` is the row's whole rectangle, `visibleRight` the right edge of the
// part of the tree that shows (its client area less what a scroll bar laid
// over it hides), `nameHeight` the name's height in the surface's default
// font, `bitmapHeight` the row bitmap's height and `roundTripWidth` the
// round-trip text's width in the name font. The round trip stands 105
// pixels right of the name, or further left where it would not fit whole
// before `visibleRight`; the name ends before it.
ServerRowLayout LayOutServerRow(const RECT& row, std::int32_t visibleRight, std::int32_t nameHeight,
                                std::int32_t bitmapHeight, std::int32_t roundTripWidth);

// Copies a row's name into the buffer the tree control supplies for it,
// never more than `capacity` characters with the terminator and never half a
// surrogate pair; nothing for a null buffer or no capacity.
void CopyRowText(const std::wstring& name, wchar_t* buffer, std::int32_t capacity);
