#include "game_settings_dialog.h"

#include <commctrl.h>

#include "settings_page_steps.h"
#include "settings_tab_order.h"

CGameSettingsDialog* g_gameSettingsDialog = nullptr;

namespace {

// The pages sit this far below the top of the tab control's client area,
// under the tabs.
constexpr LONG kTabStripHeight = 20;
constexpr int kPageCount = 2;

}  // namespace

CGameSettingsDialog::CGameSettingsDialog(const std::wstring& installRoot, HWND parent)
    : ThemedSettingsDialog(IDD, parent), videoPage_(installRoot, session_), audioPage_(installRoot, session_) {
  g_gameSettingsDialog = this;
  // The tab control and the pages' sliders.
  INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  Routes().OnNotify(IDC_SETTINGS_TAB, TCN_SELCHANGE, [this](NMHDR*) -> LRESULT {
    OnSelchangeTab();
    return 0;
  });
  Routes().OnCommand(IDC_SETTINGS_CLOSE, BN_CLICKED, [this] { OnButtonClose(); });
}

CGameSettingsDialog::~CGameSettingsDialog() {
  if (g_gameSettingsDialog == this) g_gameSettingsDialog = nullptr;
}

void CGameSettingsDialog::DoDataExchange() { BindControl(tab_, IDC_SETTINGS_TAB); }

BOOL CGameSettingsDialog::OnInitDialog() {
  ThemedSettingsDialog::OnInitDialog();
  tab_.AddTab(L"视频");
  tab_.AddTab(L"音频");
  // Creating a page loads its settings: the video page first, then the audio
  // page, both into the same working copy.
  videoPage_.Create(CVedioSettingDialog::IDD, tab_.Handle());
  audioPage_.Create(CAudioSettingDialog::IDD, tab_.Handle());
  pages_[0] = &videoPage_;
  pages_[1] = &audioPage_;
  RECT area = {};
  GetClientRect(tab_.Handle(), &area);
  area.top += kTabStripHeight;
  for (classlib::Window* page : pages_) {
    MoveWindow(page->Handle(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  }
  ShowWindow(videoPage_.Handle(), SW_SHOW);
  ShowWindow(audioPage_.Handle(), SW_HIDE);
  currentPage_ = 0;
  return TRUE;
}

LRESULT CGameSettingsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) OnClose();
  // While the launcher is in front the dialog stays in front of the main
  // window, whatever the system raises after an activation or a restore. (An
  // activation while another program holds the front does not count.)
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
    const bool inFront = GetWindowThreadProcessId(GetForegroundWindow(), nullptr) == GetCurrentThreadId();
    classlib::HoldInFrontWhileActive(Handle(), inFront);
  }
  if (message == WM_ACTIVATEAPP) classlib::HoldInFrontWhileActive(Handle(), wParam != FALSE);
  return ThemedSettingsDialog::WindowProc(message, wParam, lParam);
}

bool CGameSettingsDialog::PreTranslateKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_MENU) < 0) return false;
  if (pages_[currentPage_] == nullptr) return false;
  // A control that takes Tab itself keeps it (none of the pages' does).
  const LRESULT wanted =
      SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
  if ((wanted & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) != 0) return false;
  const bool back = GetKeyState(VK_SHIFT) < 0;
  if (GetKeyState(VK_CONTROL) < 0) {
    ShowPage((currentPage_ + (back ? kPageCount - 1 : 1)) % kPageCount);
    return true;
  }
  HWND next = NextTabStop(SettingsTabStops(Handle(), tab_.Handle(), pages_[currentPage_]->Handle()), GetFocus(), back);
  if (next == nullptr) return false;
  // As the dialog's own Tab does it: the focus moves, an edit's text is selected.
  SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
  return true;
}

void CGameSettingsDialog::ShowPage(int index) {
  tab_.SetCurSel(index);
  OnSelchangeTab();
}

void CGameSettingsDialog::OnSelchangeTab() {
  const int selected = tab_.GetCurSel();
  if (selected < 0 || selected >= kPageCount) return;
  HWND leaving = pages_[currentPage_]->Handle();
  // The focus does not stay in a page that goes: it goes to the tab strip,
  // from where Tab enters the page that comes.
  if (IsChild(leaving, GetFocus())) SetFocus(tab_.Handle());
  ShowWindow(leaving, SW_HIDE);
  currentPage_ = selected;
  ShowWindow(pages_[currentPage_]->Handle(), SW_SHOW);
}

void CGameSettingsDialog::OnButtonClose() {
  DeleteWorkingCopy();
  EndDialog(1);
}

// The default processing that follows ends the dialog with the cancel code.
void CGameSettingsDialog::OnClose() { DeleteWorkingCopy(); }
