/*
 * Walks a dialog's layout table row by row up to its terminating record, either pushing each row
 * onto the live windows or reading and editing the rows themselves. SetControlLayoutShown changes
 * the table alone, so its effect reaches the screen only at the next ApplyControlLayout. A null
 * table counts as an empty one.
 */
#include "control_layout.h"

#include "bmp_button.h"

void ApplyControlLayout(const ControlLayout* table) {
  for (const ControlLayout* row = table; row != nullptr && row->control != nullptr; ++row) {
    HWND window = row->control->Handle();
    // Rows hold edges while MoveWindow wants a size: left 10 and right 110 give a width of 100.
    MoveWindow(window, row->left, row->top, row->right - row->left, row->bottom - row->top, TRUE);
    ShowWindow(window, row->shown != 0 ? SW_SHOW : SW_HIDE);
  }
}

void ApplyButtonLayout(const ButtonLayout* table) {
  for (const ButtonLayout* row = table; row != nullptr && row->control != nullptr; ++row) {
    CBmpButton& button = *row->control;
    MoveWindow(button.Handle(), row->x, row->y, row->width, row->height, TRUE);
    button.drawMode = row->drawMode;
    button.SetBitmaps(row->normal, row->pressed, row->hover, row->disabled, row->key);
    EnableWindow(button.Handle(), row->enabled != 0);
    ShowWindow(button.Handle(), row->shown != 0 ? SW_SHOW : SW_HIDE);
  }
}

void SetControlLayoutShown(ControlLayout* table, const classlib::Window* control, bool shown) {
  for (ControlLayout* row = table; row != nullptr && row->control != nullptr; ++row) {
    if (row->control == control) row->shown = shown ? 1 : 0;
  }
}

std::optional<RECT> FindControlLayout(const ControlLayout* table, const classlib::Window* control) {
  for (const ControlLayout* row = table; row != nullptr && row->control != nullptr; ++row) {
    if (row->control == control) return RECT{row->left, row->top, row->right, row->bottom};
  }
  return std::nullopt;
}
