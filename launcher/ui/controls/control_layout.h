#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "classlib/window.h"

class CBmpButton;

// Layout tables: compiled-in arrays of records, each ended by a record whose
// control is nullptr, that place a dialog's controls (client coordinates of
// the dialog). The tables belong to the dialogs that use them; these
// operations run on the dialog's thread.

struct ControlLayout {
  classlib::Window* control;
  std::int32_t shown;  // non-zero shows the control
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

struct ButtonLayout {
  CBmpButton* control;
  std::int32_t enabled;
  std::int32_t shown;
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  std::int32_t drawMode;
  std::uint32_t normal;
  std::uint32_t pressed;
  std::uint32_t hover;
  std::uint32_t disabled;
  COLORREF key;
};

// Moves (repainting) and shows or hides each listed control, in order.
void ApplyControlLayout(const ControlLayout* table);
// Moves each listed button, sets its draw mode and faces, and enables and
// shows or hides it, in order.
void ApplyButtonLayout(const ButtonLayout* table);
// Sets whether every record of that control shows it.
void SetControlLayoutShown(ControlLayout* table, const classlib::Window* control, bool shown);
// The rectangle of the first record for that control; none without one.
std::optional<RECT> FindControlLayout(const ControlLayout* table, const classlib::Window* control);
