/*
 * Shows a modal box, or lets an installed hook answer in its place.
 */
#include "launcher_message_box.h"

#include <atomic>

#include "bmp_message_box.h"

namespace {

std::atomic<LauncherMessageBoxHook> g_messageBoxHook{nullptr};

}  // namespace

std::int32_t ShowLauncherMessageBox(const std::wstring& text, std::int32_t buttons) {
  // Loaded once, so the pointer tested is the one called even if another thread swaps it.
  if (LauncherMessageBoxHook hook = g_messageBoxHook.load()) return hook(text, buttons);
  CBmpMessageBox box;
  box.message = text;
  box.buttonMode = buttons;
  return static_cast<std::int32_t>(box.DoModal());
}

void SetLauncherMessageBoxHook(LauncherMessageBoxHook hook) { g_messageBoxHook.store(hook); }
