/*
 * Painting the background in one colour and keying that colour out leaves just the controls
 * visible. The brush is made during set-up and handed out at each later background request.
 */
#include "control_container.h"

#include "layered_window.h"
#include "logger.h"
#include "system_error_exit.h"

BOOL CControlContainer::OnInitDialog() {
  Dialog::OnInitDialog();
  keyBrush_.Reset(CreateSolidBrush(kKeyColour));
  // The layered style has to be on first, since the attribute call fails on a window without it.
  if (!ChangeWindowLong(Handle(), GWL_EXSTYLE, 0, WS_EX_LAYERED)) {
    const DWORD error = GetLastError();  // before a log line can change it
    LogInfo() << L"SetLayeredWindowAttributes::SetWindowLong error occured!";
    LogInfo() << L"Error code = " << static_cast<std::uint32_t>(error);
    return FALSE;
  }
  // Alpha 0 has no effect here, because LWA_ALPHA is not among the flags.
  if (!CallSetLayeredWindowAttributes(Handle(), kKeyColour, 0, LWA_COLORKEY)) {
    const DWORD error = FailureCode(GetLastError());
    LogInfo() << L"SetLayeredWindowAttributes error occured!";
    LogInfo() << L"Error code = " << static_cast<std::uint32_t>(error);
    ShowSystemErrorAndExit(error);
  }
  return TRUE;
}

HBRUSH CControlContainer::OnCtlColor(HDC dc, HWND child, UINT kind) {
  if (kind == CTLCOLOR_DLG) return keyBrush_.Get();
  return Dialog::OnCtlColor(dc, child, kind);
}
