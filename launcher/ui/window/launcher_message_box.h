// The launcher's skinned message box as its windows raise it: modal on the
// calling thread (the UI thread or a worker thread).
#pragma once

#include <cstdint>
#include <string>

enum LauncherBoxButtons : std::int32_t {
  kBoxOkOnly = 0,      // one OK button
  kBoxOkCancel = 1,    // OK and Cancel
};

// Shows the box and returns its result: 1 when OK was pressed.
std::int32_t ShowLauncherMessageBox(const std::wstring& text, std::int32_t buttons);

// Tests replace the box with a recorder; nullptr puts the box back.
using LauncherMessageBoxHook = std::int32_t (*)(const std::wstring& text, std::int32_t buttons);
void SetLauncherMessageBoxHook(LauncherMessageBoxHook hook);
