/*
 * Runs one piece of work on the calling thread. The index alone decides which record type the
 * untyped pointer is cast to, so the two must match. An index without a case, kUiEmpty included,
 * does nothing.
 */
#include "ui_calls.h"

#include "bitmap_slider.h"
#include "classlib/dialog.h"

void RunUiCall(std::uint32_t index, void* record) {
  switch (index) {
    case kUiRunDialog: {
      auto* call = static_cast<UiRunDialogRecord*>(record);
      // DoModal returns only once the dialog has ended, so the record and its result target must
      // stay valid until then.
      const INT_PTR result = call->dialog->DoModal();
      if (call->result != nullptr) *call->result = static_cast<std::int32_t>(result);
      break;
    }
    case kUiSetText: {
      auto* call = static_cast<UiSetTextRecord*>(record);
      SetWindowTextW(call->window, call->text);
      break;
    }
    case kUiSetSliderPos: {
      auto* call = static_cast<UiSetSliderPosRecord*>(record);
      call->slider->SetPos(call->value);
      InvalidateRect(call->slider->Handle(), nullptr, TRUE);
      break;
    }
    case kUiShowWindow: {
      auto* call = static_cast<UiShowWindowRecord*>(record);
      ShowWindow(call->window, call->showCommand);
      break;
    }
    case kUiMoveWindow: {
      auto* call = static_cast<UiMoveWindowRecord*>(record);
      MoveWindow(call->window, call->x, call->y, call->width, call->height, TRUE);
      break;
    }
    case kUiMessageBox: {
      auto* call = static_cast<UiMessageBoxRecord*>(record);
      // The record holds the caption before the text, while MessageBoxW takes the text first.
      MessageBoxW(call->window, call->text, call->caption, call->type);
      break;
    }
    case kUiCallFunction: {
      auto* call = static_cast<UiCallFunctionRecord*>(record);
      if (call->function != nullptr) call->function(call->argument);
      break;
    }
    default:
      break;
  }
}
