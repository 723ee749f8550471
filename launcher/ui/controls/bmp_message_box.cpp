#include "bmp_message_box.h"

#include "classlib/resource_module.h"
#include "control_layout.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kKey = RGB(0, 255, 0);

}  // namespace

CBmpMessageBox::CBmpMessageBox() : CBitmapDialog(IDD), icon_(classlib::LoadIconResource(IDI_LAUNCHER)) {
  Routes().OnCommand(IDC_MESSAGE_BOX_OK, BN_CLICKED, [this] { OnButtonOk(); });
  Routes().OnCommand(IDC_MESSAGE_BOX_PAIR_OK, BN_CLICKED, [this] { OnButtonOk(); });
  Routes().OnCommand(IDC_MESSAGE_BOX_CANCEL, BN_CLICKED, [this] { OnButtonCancel(); });
}

void CBmpMessageBox::DoDataExchange() {
  BindControl(title_, IDC_MESSAGE_BOX_TITLE);
  BindControl(messageText_, IDC_MESSAGE_BOX_TEXT);
  BindControl(okSingle_, IDC_MESSAGE_BOX_OK);
  BindControl(cancel_, IDC_MESSAGE_BOX_CANCEL);
  BindControl(okPair_, IDC_MESSAGE_BOX_PAIR_OK);
}

BOOL CBmpMessageBox::OnInitDialog() {
  CBitmapDialog::OnInitDialog();
  SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  SetWindowLongPtrW(Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_MINIMIZEBOX);
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Above every ordinary window, the launcher's own included. An owner
  // alone does not keep a box up: a window of the family that paints for
  // the first time while the box is shown (the main window while the frame
  // is still being set up) was seen to come over it, and a box raised by a
  // worker thread has no owner at all; a covered box takes no click.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  title_.textColour = kWhite;
  SetWindowTextW(title_.Handle(), L"消息");
  dragAnywhere_ = true;
  if (FindResourceW(classlib::ResourceModule(), MAKEINTRESOURCEW(IDB_MESSAGE_BOX_BACKGROUND), RT_BITMAP) != nullptr) {
    SetBackgroundBitmap(IDB_MESSAGE_BOX_BACKGROUND);
  }
  shapedRegion_ = true;
  ApplyWindowRegion();

  const ControlLayout texts[] = {
      {&messageText_, 1, 17, 60, 17 + 325, 60 + 75},
      {&title_, 1, 17, 0, 17 + 325, 0 + 28},
      {nullptr, 0, 0, 0, 0, 0},
  };
  ApplyControlLayout(texts);
  const ButtonLayout buttons[] = {
      {&okSingle_, 1, 1, 134, 143, 94, 28, 1, IDB_MESSAGE_BOX_OK_NORMAL, IDB_MESSAGE_BOX_OK_PRESSED,
       IDB_MESSAGE_BOX_OK_HOVER, IDB_MESSAGE_BOX_OK_HOVER, kKey},
      {&cancel_, 1, 1, 200, 143, 94, 28, 1, IDB_MESSAGE_BOX_CANCEL_NORMAL, IDB_MESSAGE_BOX_CANCEL_PRESSED,
       IDB_MESSAGE_BOX_CANCEL_HOVER, IDB_MESSAGE_BOX_CANCEL_HOVER, kKey},
      {&okPair_, 1, 1, 60, 143, 94, 28, 1, IDB_MESSAGE_BOX_OK_NORMAL, IDB_MESSAGE_BOX_OK_PRESSED,
       IDB_MESSAGE_BOX_OK_HOVER, IDB_MESSAGE_BOX_OK_HOVER, kKey},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  ApplyButtonLayout(buttons);

  title_.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  messageText_.format = DT_CENTER | DT_VCENTER;
  messageText_.textColour = kWhite;
  SetWindowTextW(messageText_.Handle(), message.c_str());

  if (buttonMode == kOneButton) {
    ShowWindow(okSingle_.Handle(), SW_SHOW);
    ShowWindow(cancel_.Handle(), SW_HIDE);
    ShowWindow(okPair_.Handle(), SW_HIDE);
  } else if (buttonMode == kTwoButtons) {
    ShowWindow(okSingle_.Handle(), SW_HIDE);
    ShowWindow(cancel_.Handle(), SW_SHOW);
    ShowWindow(okPair_.Handle(), SW_SHOW);
  }
  return TRUE;
}
