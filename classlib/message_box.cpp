#include "classlib/message_box.h"

#include "classlib/application.h"
#include "classlib/window_family.h"

namespace classlib {

int ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
  HWND owner = Application::ModalOwnerOnThisThread();
  // The system's box disables its direct owner only; the frame beneath a
  // main window would still take clicks and drags.
  DisabledFamily family;
  family.Disable(owner);
  // An owner alone does not keep the box up: a window of the family that
  // paints for the first time while the box is shown (the main window
  // during the frame's set-up) was seen to come over it and take every
  // click. Only a topmost box stays above ordinary windows; some systems
  // honour that for a system-modal box alone.
  type |= MB_SETFOREGROUND | MB_TOPMOST | MB_SYSTEMMODAL;
  return MessageBoxW(owner, text, caption, type);
}

}  // namespace classlib
