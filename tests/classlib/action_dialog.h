// A test dialog that does its test inside its own modal loop.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "classlib/dialog.h"
#include "test_resources.h"

// Runs `action` on the first turn of its modal loop (a posted message arrives
// only there) and ends only when someone ends it. kEnd ends it with wParam
// from a posted message, as a close request arrives; `onEnd` runs right
// after such an end.
class ActionDialog : public classlib::Dialog {
 public:
  explicit ActionDialog(std::function<void(ActionDialog&)> action)
      : Dialog(IDD_TEST_DIALOG), action_(std::move(action)) {}
  static constexpr UINT kRun = WM_APP + 1;
  static constexpr UINT kEnd = WM_APP + 2;
  std::function<void()> onEnd;

 protected:
  BOOL OnInitDialog() override {
    Dialog::OnInitDialog();
    PostMessageW(Handle(), kRun, 0, 0);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kRun) {
      action_(*this);
      return 0;
    }
    if (message == kEnd) {
      EndDialog(static_cast<INT_PTR>(wParam));
      if (onEnd) onEnd();
      return 0;
    }
    return Dialog::WindowProc(message, wParam, lParam);
  }

 private:
  std::function<void(ActionDialog&)> action_;
};
