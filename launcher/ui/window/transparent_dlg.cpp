#include "transparent_dlg.h"

#include "classlib/application.h"
#include "classlib/resource_module.h"
#include "classlib/window_family.h"
#include "frame_picture.h"
#include "launcher_message_box.h"
#include "layered_window.h"
#include "logger.h"
#include "setup_timing.h"
#include "system_error_exit.h"

CTransparentDlg* g_frameDialog = nullptr;

namespace {

constexpr wchar_t kGameTitle[] = L"Varnholt";
constexpr wchar_t kStartFailureText[] = L"应用程序初始化失败.";

// Posted by the frame to itself when it has been activated: the activation
// is handed on again once the system's activation has run to its end.
constexpr UINT kActivatedMessage = WM_APP + 1;

}  // namespace

CTransparentDlg::CTransparentDlg(MainWindowFactory makeMainWindow)
    : Dialog(IDD, nullptr), makeMainWindow_(makeMainWindow), icon_(classlib::LoadIconResource(IDI_LAUNCHER)) {
  g_frameDialog = this;
}

CTransparentDlg::~CTransparentDlg() {
  // The back bitmap goes before the memory context that holds it: the
  // context puts its original bitmap back first.
  memoryDc_.reset();
  backBitmap_.Reset();
  image_.reset();
  Destroy();
}

void CTransparentDlg::StartPictureLoad() {
  if (HMODULE module = classlib::FindResourceModule(MAKEINTRESOURCEW(IDR_FRAME_PICTURE), L"PNG")) {
    pictureLoad_.Start(module, IDR_FRAME_PICTURE, L"PNG");
  }
}

bool CTransparentDlg::LoadPngResource() {
  if (pictureLoad_.started()) {
    image_ = pictureLoad_.Take();
    return image_ != nullptr;
  }
  HMODULE module = classlib::FindResourceModule(MAKEINTRESOURCEW(IDR_FRAME_PICTURE), L"PNG");
  if (module == nullptr) return false;
  image_ = LoadImageResource(module, IDR_FRAME_PICTURE, L"PNG");
  return image_ != nullptr;
}

int CTransparentDlg::OnCreate(CREATESTRUCTW* create) {
  if (Dialog::OnCreate(create) == -1) return -1;
  // The application's main window: dialogs raised on this thread without a
  // parent come above the front-most dialog of its family and disable it.
  classlib::Application::SetMainWindow(Handle());
  MarkSetupStep("frame created");
  LogInfo() << L"start CAutoUpdateDlg::IDD!";
  mainWindow_ = makeMainWindow_ != nullptr ? makeMainWindow_(*this) : nullptr;
  if (mainWindow_ != nullptr && mainWindow_->Create(Handle())) {
    LogInfo() << L"Create CAutoUpdateDlg::IDD Success!";
    MarkSetupStep("main window set up");
    ShowWindow(mainWindow_->Handle(), SW_SHOW);
    MarkSetupStep("main window shown");
    LogInfo() << L"show CAutoUpdateDlg Success!";
    return 0;
  }
  // The creation ran the main window's whole set-up; a step that failed
  // without a code leaves none behind.
  const DWORD error = FailureCode(GetLastError());
  LogInfo() << L"Create CAutoUpdateDlg::IDD error occured!";
  LogInfo() << L"Error code = " << static_cast<std::uint32_t>(error);
  ShowSystemErrorAndExit(error);
}

BOOL CTransparentDlg::OnInitDialog() {
  MarkSetupStep("frame set-up entered");
  Dialog::OnInitDialog();
  SetWindowTextW(Handle(), kGameTitle);
  ChangeWindowLong(Handle(), GWL_STYLE, WS_CAPTION, WS_MINIMIZEBOX);
  dragFlag_ = 1;
  SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  blend_ = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

  const bool pictureLoaded = LoadPngResource();
  MarkSetupStep("frame picture loaded");
  if (!pictureLoaded) {
    ShowLauncherMessageBox(kStartFailureText, kBoxOkOnly);
    return FALSE;
  }
  if (!ChangeWindowLong(Handle(), GWL_EXSTYLE, 0, WS_EX_LAYERED)) {
    const DWORD error = GetLastError();  // before a log line can change it
    LogInfo() << L"UpdateLayerdWindow::SetWindowLong error occured!";
    LogInfo() << L"Error code = " << static_cast<std::uint32_t>(error);
    return FALSE;
  }

  HDC screen = GetDC(Handle());
  memoryDc_ = std::make_unique<classlib::MemoryDC>(screen);
  if (!backBitmap_.Create32()) {
    const DWORD error = FailureCode(GetLastError());
    LogInfo() << L"m_hBackBmp.CreateDIB error occured!";
    LogInfo() << L" Error code = " << static_cast<std::uint32_t>(error);
    ShowSystemErrorAndExit(error);
  }
  memoryDc_->Select(backBitmap_.Get());

  const Gdiplus::Status status =
      DrawFramePicture(*image_, memoryDc_->Get(), backBitmap_.Get(), kPictureWidth, kPictureHeight);
  if (status != Gdiplus::Ok) {
    const DWORD error = DrawFailureCode(status, GetLastError());
    LogInfo() << L"graph.DrawImage error occured!";
    LogInfo() << L"drawStatus = " << static_cast<std::int32_t>(status) << L" | Error code = "
              << static_cast<std::uint32_t>(error);
    ShowSystemErrorAndExit(error);
  }
  MarkSetupStep("frame picture drawn");
  if (!UpdateLayered(screen)) FailLayeredUpdate();
  ReleaseDC(Handle(), screen);
  MarkSetupStep("frame on the screen");
  layeredReady_ = true;
  // The layered update gave the frame the picture's size: the main window
  // takes its place inside it now, not only at the next move.
  KeepMainWindowInPlace();
  return TRUE;
}

bool CTransparentDlg::UpdateLayered(HDC screen) {
  RECT frame = {};
  GetWindowRect(Handle(), &frame);
  POINT destination = {frame.left, frame.top};
  SIZE size = {kPictureWidth, kPictureHeight};
  POINT source = {0, 0};
  return CallUpdateLayeredWindow(Handle(), screen, &destination, &size, memoryDc_->Get(), &source, 0, &blend_,
                                 ULW_ALPHA);
}

void CTransparentDlg::FailLayeredUpdate() {
  const DWORD error = FailureCode(GetLastError());
  LogInfo() << L"UpdateLayerdWindow error occured!";
  LogInfo() << L"Error code = " << static_cast<std::uint32_t>(error);
  ShowSystemErrorAndExit(error);
}

void CTransparentDlg::OnPaint() {
  DefaultProc(WM_PAINT, 0, 0);
  LogInfo() << L"TransparentDlg OnPaint called!";
  // Without the picture on the screen (it did not load, or the layered style
  // could not be set) there is nothing to update: the frame stays a plain
  // dialog instead of ending the launcher with a meaningless error.
  if (!layeredReady_) return;
  HDC screen = GetDC(Handle());
  // The failure's code is read before anything else runs; the process ends there.
  if (!UpdateLayered(screen)) FailLayeredUpdate();
  ReleaseDC(Handle(), screen);
}

void CTransparentDlg::KeepMainWindowInPlace() {
  if (!HasMainWindow()) return;
  RECT frame = {};
  GetWindowRect(Handle(), &frame);
  const int left = frame.left + kInsetLeft;
  const int top = frame.top + kInsetTop;
  MoveWindow(mainWindow_->Handle(), left, top, (frame.right - kInsetRight) - left,
             (frame.bottom - kInsetBottom) - top, TRUE);
}

void CTransparentDlg::OnMove() { KeepMainWindowInPlace(); }

bool CTransparentDlg::OnSysCommand(WPARAM command) {
  // The system's close (the taskbar's, or Alt+F4 while the frame holds the
  // focus) is the launcher's close: the main window's closing steps.
  if ((command & 0xFFF0) == SC_CLOSE && HasMainWindow()) {
    SendMessageW(mainWindow_->Handle(), WM_CLOSE, 0, 0);
    return true;
  }
  const UINT showCommand = (command & 0xFFF0) == SC_MINIMIZE  ? SW_SHOWMINIMIZED
                           : (command & 0xFFF0) == SC_RESTORE ? SW_RESTORE
                                                              : 0;
  if (showCommand == 0) return false;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  GetWindowPlacement(Handle(), &placement);
  placement.showCmd = showCommand;
  SetWindowPlacement(Handle(), &placement);
  // A restore is the player asking for the launcher back (its taskbar button,
  // its system menu): it comes to the front with the window the player works
  // in active, the open dialog or box when there is one. Restoring the
  // placement alone leaves the desktop in front when it held the foreground.
  if (showCommand == SW_RESTORE) {
    const HWND front = classlib::FrontDialogOfFamily(Handle());
    SetForegroundWindow(front != nullptr ? front : Handle());
  }
  return true;
}

void CTransparentDlg::OnSize(WPARAM type) {
  // The owned windows follow the frame's state, whatever changed it.
  if (type == SIZE_MINIMIZED) {
    ownedWindows_.Hide(Handle());
  } else {
    ownedWindows_.ShowAbove(Handle());
  }
}

void CTransparentDlg::OnActivate(WPARAM state) {
  if (LOWORD(state) == WA_INACTIVE || HIWORD(state) != 0) return;
  // Handed on at once, the frame never takes the keyboard focus; with it,
  // Wine would raise the frame's X window over the main window's, and the
  // frame's picture would hide the main window on the screen.
  HandActivationOn();
  PostMessageW(Handle(), kActivatedMessage, 0, 0);
}

void CTransparentDlg::HandActivationOn() {
  // While a dialog or box runs, the frame and the main window take no
  // input: the activation goes on to the window the player works in, which
  // then holds the keys.
  if (IsWindowEnabled(Handle())) return;
  const HWND front = classlib::FrontDialogOfFamily(Handle());
  if (front != nullptr && front != Handle()) SetActiveWindow(front);
}

void CTransparentDlg::OnActivated() {
  if (IsIconic(Handle()) || !IsWindowVisible(Handle()) || GetActiveWindow() != Handle()) return;
  HandActivationOn();
}

bool CTransparentDlg::HasMainWindow() const {
  return mainWindow_ != nullptr && mainWindow_->Handle() != nullptr;
}

bool CTransparentDlg::OnSetFocus() {
  if (!HasMainWindow()) return false;
  HWND main = mainWindow_->Handle();
  if (!IsWindowVisible(main) || !IsWindowEnabled(main)) return false;
  SetFocus(main);
  return true;
}

LRESULT CTransparentDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      if (OnSetFocus()) return 0;
      break;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_MOVE: {
      const LRESULT result = DefaultProc(message, wParam, lParam);
      OnMove();
      return result;
    }
    case WM_SIZE: {
      const LRESULT result = DefaultProc(message, wParam, lParam);
      OnSize(wParam);
      return result;
    }
    case WM_SYSCOMMAND:
      if (OnSysCommand(wParam)) return 0;
      break;
    case WM_ACTIVATE: {
      const LRESULT result = Dialog::WindowProc(message, wParam, lParam);
      OnActivate(wParam);
      return result;
    }
    case kActivatedMessage:
      OnActivated();
      return 0;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(icon_);
    case WM_NCHITTEST:
      if (dragFlag_ != 0) return HTCAPTION;
      break;
    default:
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}
