#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "bitmap_dialog.h"
#include "bmp_button.h"
#include "resource_ids.h"
#include "transparent_static.h"

// The launcher's own message box: the caption-less, shaped dialog
// IDD_MESSAGE_BOX painted from bitmap IDB_MESSAGE_BOX_BACKGROUND, with the
// title "消息", a message and either one OK button (mode 0) or OK and Cancel
// (mode 1); any other mode shows all three buttons. Construct one per
// showing, on any thread; set the text and the mode, then DoModal: 1 for OK,
// 0 for Cancel, 2 for Esc or a close request. Raised on the thread of the
// application's main window (the launcher's frame) it is owned by the
// front-most window in use of that window's family (the main window, or a
// dialog open over it such as the game settings): it lies above them all,
// and they are disabled while it is up; the launcher's window shows the boxes
// that its worker threads ask for there too. On another thread it has no
// owner and comes to the front. Either way it is topmost: no window of the
// launcher can come over it.
class CBmpMessageBox : public CBitmapDialog {
 public:
  enum { IDD = IDD_MESSAGE_BOX };
  enum ButtonMode : std::int32_t { kOneButton = 0, kTwoButtons = 1 };

  CBmpMessageBox();

  std::wstring message;
  std::int32_t buttonMode = kOneButton;

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;

 private:
  void OnButtonOk() { EndDialog(1); }
  void OnButtonCancel() { EndDialog(0); }

  HICON icon_;
  CBmpButton okSingle_;
  CBmpButton cancel_;
  CBmpButton okPair_;
  CTransparentStatic messageText_;
  CTransparentStatic title_;
};
