/*
 * Runs the launcher's main window: it lists the servers, starts and stops updates, shows their
 * progress and starts the game. OnInitDialog binds the controls, sets the idle display and loads
 * the server list; OnStartUpdate then hands the chosen server's ids to the update controller and
 * arms a timer whose ticks poll the controller's status. SetBusy switches between the idle and
 * busy displays. Boxes and bar positions go to the window's thread as messages that WindowProc
 * runs. Closing is a posted request too, and OnNotifyClose carries it out.
 */
#include "auto_update_dlg.h"

#include <algorithm>

#include "auto_update_app.h"
#include "classlib/sent_message_wait.h"
#include "classlib/text.h"
#include "closing_wait.h"
#include "game_settings_dialog.h"
#include "game_start.h"
#include "launcher_handover.h"
#include "launcher_message_box.h"
#include "layered_window.h"
#include "logger.h"
#include "ping_results.h"
#include "private_messages.h"
#include "resource_ids.h"
#include "server_choice.h"
#include "setup_timing.h"
#include "single_file_fetch.h"
#include "start_values.h"
#include "transparent_dlg.h"
#include "ui_calls.h"
#include "update_control.h"
#include "update_status.h"
#include "web_pages.h"
#include "zone_info_refresher.h"
#include "zone_list.h"

CAutoUpdateDlg* g_mainWindow = nullptr;

namespace {

// OnStartUpdate refuses list numbers outside 1 to 9999, which leaves 0 free to mean "no server" in
// ReloadZoneList.
constexpr std::uint16_t kFirstListNumber = 1;
constexpr std::uint16_t kLastListNumber = 9999;
constexpr wchar_t kInstalledVersionShown[] = L"1.1.1.1";
constexpr wchar_t kProgressLabel[] = L"更新进度";
constexpr RECT kServerTreeRect = {565, 228, 730, 528};
constexpr UINT kProbeNotify = kProbeNotifyMessage;

constexpr COLORREF kVersionColour = RGB(255, 252, 0);
constexpr COLORREF kPaleGold = RGB(255, 247, 153);
constexpr COLORREF kFileColour = RGB(252, 252, 252);
constexpr COLORREF kWhite = RGB(255, 255, 255);

void Show(classlib::Window& window, bool shown) { ShowWindow(window.Handle(), shown ? SW_SHOW : SW_HIDE); }
void Enable(classlib::Window& window, bool enabled) { EnableWindow(window.Handle(), enabled ? TRUE : FALSE); }

void DoNothing(void*) {}

// A box that another thread has the window's thread show.
struct BoxRequest {
  // Points at the asking thread's own string, which must outlive the box; that thread therefore
  // has to wait for the answer.
  const std::wstring* text;
  std::int32_t buttons;
  std::int32_t result;
};

void ShowRequestedBox(void* argument) {
  auto* request = static_cast<BoxRequest*>(argument);
  request->result = ShowLauncherMessageBox(*request->text, request->buttons);
}

// A text drawn on the key colour, so the window beneath shows around it.
void SetKeyedText(CTransparentStatic& text, COLORREF colour) {
  text.textColour = colour;
  text.backgroundColour = kKeyColour;
  InvalidateParentArea(text.Handle());
}

// A percent bar over its whole bitmap.
void SetUpBar(CBitmapSlider& bar, UINT filledBitmap) {
  bar.minimum = 0;
  bar.maximum = 100;
  bar.leftMargin = bar.rightMargin = bar.topMargin = bar.bottomMargin = 0;
  bar.SetBitmaps(filledBitmap);
}

}  // namespace

CAutoUpdateDlg::CAutoUpdateDlg(HWND parent, MainWindowOptions options)
    : CControlContainer(IDD, parent), options_(std::move(options)) {
  g_mainWindow = this;
  // File names are appended to this folder as they are, so it has to end with a path separator.
  if (options_.installRoot.empty()) options_.installRoot = theApp.m_installDir;
  FillMainWindowLayouts(
      MainWindowControls{&startUpdate_, &startGame_, &stop_, &settings_, &updatingIndicator_, &registration_,
                         &recharge_, &officialSite_, &forum_, &customerService_, &minimise_, &close_, &download_,
                         &webPage_, &currentVersion_, &currentFile_, &latestVersion_, &progressLabel_, &totalBar_,
                         &totalText_, &fileBar_, &fileText_, &statusLine_},
      layouts_);
  // Needs the filled layouts, since it changes the web page's entries in them.
  ShowWebPageInLayouts();
  RouteCommands();
}

CAutoUpdateDlg::~CAutoUpdateDlg() {
  // Also covers an object that goes without its window having received WM_DESTROY. Stop can
  // therefore run more than once on the same set.
  if (probes_) probes_->Stop();
}

classlib::Dialog* CAutoUpdateDlg::CreateForFrame(CTransparentDlg& frame) {
  MainWindowOptions options;
  options.frame = &frame;
  return new CAutoUpdateDlg(frame.Handle(), options);
}

UpdateControl& CAutoUpdateDlg::Controller() const { return *UpdateControl::GetInstance(); }

void CAutoUpdateDlg::RouteCommands() {
  classlib::CommandRoutes& routes = Routes();
  routes.OnCommand(IDC_MAIN_START_UPDATE, BN_CLICKED, [this] { OnStartUpdate(); });
  routes.OnCommand(IDC_MAIN_START_GAME, BN_CLICKED, [this] { OnStartGame(); });
  // Stop and close share one handler: stopping an update also closes the launcher.
  routes.OnCommand(IDC_MAIN_STOP, BN_CLICKED, [this] { OnStopAndClose(); });
  routes.OnCommand(IDC_MAIN_CLOSE, BN_CLICKED, [this] { OnStopAndClose(); });
  routes.OnCommand(IDC_MAIN_MINIMISE, BN_CLICKED, [this] { OnMinimize(); });
  routes.OnCommand(IDC_MAIN_SETTINGS, BN_CLICKED, [this] { OnGameSettings(); });
  for (const std::int32_t link : LinkButtonControls()) {
    // The id is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    routes.OnCommand(static_cast<UINT>(link), BN_CLICKED, [link] { OpenLinkButtonPage(link); });
  }
}

// Ties each control object to its dialog item. SetControlText skips a control without a window,
// but Show and Enable pass the handle on unchecked, so a new control needs its line here before
// the set-up uses it.
void CAutoUpdateDlg::DoDataExchange() {
  BindControl(settings_, IDC_MAIN_SETTINGS);
  BindControl(startUpdate_, IDC_MAIN_START_UPDATE);
  BindControl(startGame_, IDC_MAIN_START_GAME);
  BindControl(serverTree_, IDC_MAIN_SERVER_TREE);
  BindControl(stop_, IDC_MAIN_STOP);
  BindControl(webPage_, IDC_MAIN_WEB_PAGE);
  BindControl(fileBar_, IDC_MAIN_FILE_BAR);
  BindControl(fileText_, IDC_MAIN_FILE_PERCENT);
  BindControl(totalBar_, IDC_MAIN_TOTAL_BAR);
  BindControl(totalText_, IDC_MAIN_TOTAL_PERCENT);
  BindControl(currentVersion_, IDC_MAIN_CURRENT_VERSION);
  BindControl(currentFile_, IDC_MAIN_CURRENT_FILE);
  BindControl(latestVersion_, IDC_MAIN_LATEST_VERSION);
  BindControl(progressLabel_, IDC_MAIN_PROGRESS_LABEL);
  BindControl(statusLine_, IDC_MAIN_STATUS_LINE);
  BindControl(recharge_, IDC_MAIN_RECHARGE);
  BindControl(registration_, IDC_MAIN_REGISTRATION);
  BindControl(officialSite_, IDC_MAIN_OFFICIAL_SITE);
  BindControl(forum_, IDC_MAIN_FORUM);
  BindControl(customerService_, IDC_MAIN_CUSTOMER_SERVICE);
  BindControl(minimise_, IDC_MAIN_MINIMISE);
  BindControl(close_, IDC_MAIN_CLOSE);
  BindControl(updatingIndicator_, IDC_MAIN_UPDATING_INDICATOR);
  BindControl(download_, IDC_MAIN_DOWNLOAD);
}

BOOL CAutoUpdateDlg::OnInitDialog() {
  // Taken before anything else: ShowBoxOnWindowThread and KillStatusTimer compare against it to
  // tell whether they run on the window's thread.
  uiThreadId_ = GetCurrentThreadId();
  MarkSetupStep("main window set-up entered");
  // The control handles used further down exist only after the base class has done its set-up.
  CControlContainer::OnInitDialog();
  MarkSetupStep("main window controls bound");
  zoneListPath_ = options_.installRoot + L"zone_info.xml";
  settingsPath_ = options_.installRoot + L"local.ini";
  // Stored in globals that OnStartGame later copies into the settings for the game's start.
  ReadProxySetting(settingsPath_, g_proxyServerIp, g_proxyServerPort);
  ChangeWindowLong(Handle(), GWL_STYLE, WS_CAPTION, WS_MINIMIZEBOX);
  // Windows keeps using the old frame after a style change until SWP_FRAMECHANGED makes it work
  // the frame out again; the other flags keep position, size and order as they are.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  SetCloseRoutine(&CAutoUpdateDlg::OnNotifyClose);
  UpdateControl& control = Controller();
  control.SetRunHost(this);
  // The controller gets the address of the member, not a copy, so later calls of LoadZoneList
  // update the same object.
  control.SetBackDownloadServers(&backDownloadServers_);

  SetBusy(false);
  MarkSetupStep("idle layout set");

  currentVersion_.textColour = kVersionColour;
  latestVersion_.textColour = kPaleGold;
  SetKeyedText(statusLine_, kPaleGold);
  currentFile_.textColour = kFileColour;
  progressLabel_.textColour = kWhite;
  progressLabel_.sizeOffset = 2;
  SetWindowTextW(progressLabel_.Handle(), kProgressLabel);
  SetKeyedText(totalText_, kPaleGold);
  SetUpBar(totalBar_, IDB_TOTAL_BAR);
  SetTotalProgress(100);
  SetKeyedText(fileText_, kPaleGold);
  SetUpBar(fileBar_, IDB_FILE_BAR);
  SetFileProgress(100);

  Show(updatingIndicator_, false);
  MarkSetupStep("texts and bars set");
  serverTree_.Setup(kServerTreeRect, this);
  MarkSetupStep("server tree set up");
  if (options_.browserControl != nullptr) {
    webPage_.UseControl(options_.browserControl);
  } else {
    webPage_.CreateControl(browserEvents_);
  }
  MarkSetupStep("browser control hosted");
  webPageHost_.Begin();
  MarkSetupStep("about:blank navigated");

  if (options_.refreshZoneList) {
    if (options_.frame != nullptr) options_.frame->StartPictureLoad();
    RvIniUpdateThread refresher(this, options_.installRoot);
    refresher.Start();
    // A failed refresh shows its box on this thread (FatalMessage): the
    // wait lets it in.
    if (refresher.handle() != nullptr) classlib::WaitHandlingSentMessages(refresher.handle());
    // Joined before the list is loaded, so the load finds the refresh finished.
    refresher.Join();
    MarkSetupStep("zone list refreshed");
  }

  // The list is loaded under the controller's mutex and before the background downloader or a
  // first update is started below, so both begin with the servers already filled in.
  WaitForSingleObject(control.mutex(), INFINITE);
  LoadZoneList();
  ReleaseMutex(control.mutex());
  MarkSetupStep("zone list loaded");

  if (g_backDownload) control.StartBackDownloader();
  if (g_startMode == StartMode_Update) {
    Enable(startUpdate_, true);
    // Uses the server that LoadZoneList has just selected. With none selected it only shows a box,
    // and the window stays idle.
    OnStartUpdate();
  }
  return TRUE;
}

// Rebuilds everything that depends on the server list: the tree, one probe for each server and the
// servers for background downloads. It then selects the server last used, as read from the
// settings file.
void CAutoUpdateDlg::LoadZoneList() {
  const LastServerChoice last = ReadLastServerChoice(settingsPath_);
  std::vector<ZoneRecord> records = LoadZoneListFile(zoneListPath_);
  serverTree_.DeleteAllItems();

  // The probes of the earlier load stop before this load's start: no old
  // thread stores into a slot that a server of this load now uses.
  if (probes_) probes_->Stop();
  ProbeSettings settings;
  settings.notifyWindow = Handle();
  settings.ping = options_.ping;
  settings.intervalMs = options_.probeIntervalMs;
  probes_ = std::make_unique<ProbeSet>(settings);

  // A position in `records`; if it matches none of them, `toSelect` stays null and nothing is
  // selected.
  const std::int32_t chosen = FindLastUsedServer(records, last);
  ServerItem* toSelect = nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto* item = new ServerItem(records[i]);
    serverTree_.InsertItem(item, false);
    probes_->Start(*item);
    if (static_cast<std::int32_t>(i) == chosen) {
      toSelect = item;
      m_lastUpdateServerIds = item->updateServerIds;
    }
  }
  // Null when no server was chosen, because m_lastUpdateServerIds may still hold the ids from an
  // earlier load.
  backDownloadServers_.Update(records, toSelect != nullptr ? &m_lastUpdateServerIds : nullptr);
  // A record without a tree handle cannot be selected and is treated like no choice: the tree goes
  // to its top.
  if (toSelect != nullptr && toSelect->item != nullptr) {
    serverTree_.SelectItem(toSelect->item);
  } else {
    SetScrollPos(serverTree_.Handle(), SB_VERT, 0, FALSE);
  }
  ShowWindow(serverTree_.Handle(), SW_SHOW);
}

void CAutoUpdateDlg::ReloadZoneList() {
  ServerItem* selected = serverTree_.SelectedRecord();
  // The number is noted before the load, which empties the tree; the old pointer must not be used
  // afterwards. If number 12 was selected, the new record with number 12 is looked up and selected
  // again. If it is gone, the choice made by LoadZoneList stands.
  const std::uint16_t listNumber = selected != nullptr ? selected->listNumber : 0;
  LoadZoneList();
  ServerItem* again = serverTree_.FindItemByListNumber(listNumber);
  if (again != nullptr && again->item != nullptr) serverTree_.SelectItem(again->item);
}

void CAutoUpdateDlg::OnSelChanged(ServerItem* record, HTREEITEM, RvServerTree*) {
  // Writes to the same settings file from which LoadZoneList reads the last choice.
  RememberServerChoice(settingsPath_, record, Controller().GetStatus());
}

void CAutoUpdateDlg::OnStartUpdate() {
  ServerItem* selected = serverTree_.SelectedRecord();
  if (selected == nullptr) {
    ShowMessageBox(UpdateStatusText(23));
    return;
  }
  UpdateControl& control = Controller();
  WaitForSingleObject(control.mutex(), INFINITE);
  const std::uint16_t listNumber = selected->listNumber;
  // Copied while the mutex is held, so the update can be started from this list after the release.
  const std::vector<std::uint16_t> ids = selected->updateServerIds;
  ReleaseMutex(control.mutex());
  // A record with a number out of range gets the same box as no selection at all.
  if (listNumber < kFirstListNumber || listNumber > kLastListNumber) {
    ShowMessageBox(UpdateStatusText(23));
    return;
  }
  LogInfo() << L"set timer ...";
  // The poll and the busy display are set before the update starts, so its first status already
  // finds them in place.
  ArmStatusPoll();
  SetBusy(true);
  control.StartUpdate(ids);
  LogInfo() << L"set timer end...";
}

void CAutoUpdateDlg::ArmStatusPoll() {
  // Cleared before the timer is set: a flag left over from the last update would make the first
  // tick kill the new timer.
  statusPollStopped_.store(false);
  SetTimer(Handle(), kStatusTimer, kStatusTimerMs, nullptr);
}

const ControlLayout* CAutoUpdateDlg::ControlTable(bool busy) const {
  return busy ? layouts_.busyControls : layouts_.idleControls;
}

void CAutoUpdateDlg::SetBusy(bool busy) {
  // The layouts come first and the single Show and Enable calls after them, so that those calls
  // have the last word. The start-game button, for one, ends up hidden in both displays.
  ApplyControlLayout(ControlTable(busy));
  ApplyButtonLayout(busy ? layouts_.busyButtons : layouts_.idleButtons);
  SetControlText(&currentVersion_, CurrentVersionText(kInstalledVersionShown), ControlTable(busy));
  if (busy) {
    SetTotalProgress(0);
    Show(startUpdate_, false);
    Show(startGame_, false);
    // Keeps the player from choosing another server while an update runs.
    Enable(serverTree_, false);
  } else {
    SetTotalProgress(100);
    Show(startGame_, false);
    Enable(serverTree_, true);
    // Fires once, because OnTimer kills it. A repeated call before then restarts the wait instead
    // of adding a second timer.
    SetTimer(Handle(), kZoneListTimer, kZoneListTimerMs, nullptr);
  }
}

void CAutoUpdateDlg::ShowWebPageInLayouts() {
  // Both tables are changed because either may be applied next; with only one done, the next
  // switch of display could hide a page already revealed.
  SetControlLayoutShown(layouts_.busyControls, &webPage_, webPage_.revealed());
  SetControlLayoutShown(layouts_.idleControls, &webPage_, webPage_.revealed());
}

void CAutoUpdateDlg::OnDocumentComplete(IDispatch* document, VARIANT* url) {
  // The host handles the event first, so that revealed() is read with this document taken into
  // account.
  webPageHost_.OnDocumentComplete(document, url);
  ShowWebPageInLayouts();
}

void CAutoUpdateDlg::SetControlText(classlib::Window* control, const std::wstring& text, const ControlLayout* table) {
  if (control == nullptr || control->Handle() == nullptr) return;
  SetWindowTextW(control->Handle(), text.c_str());
  // The dialog's area under the control is repainted as well, so the old text does not remain
  // beneath the new one. A control missing from the table only gets its text.
  if (const std::optional<RECT> rect = FindControlLayout(table, control)) {
    InvalidateRect(Handle(), &*rect, TRUE);
  }
}

void CAutoUpdateDlg::ShowProgress(CBitmapSlider& bar, CTransparentStatic& text, std::int32_t percent) {
  UiSetSliderPosRecord record = {&bar, percent};
  // The bar is moved by way of a message to the window, so this can be called from a thread other
  // than the window's.
  SendUiCall(Handle(), kUiSetSliderPos, &record);
  // The percent sign is passed as an argument, which avoids escaping it in the format: 57 gives
  // "57%".
  SetWindowTextW(text.Handle(), classlib::FormatText(L"%d%ls", percent, L"%").c_str());
  // The rectangle of the busy display, which both displays share.
  if (const std::optional<RECT> rect = FindControlLayout(layouts_.busyControls, &text)) {
    InvalidateRect(Handle(), &*rect, TRUE);
  }
}

void CAutoUpdateDlg::SetFileProgress(std::int32_t value) {
  // A value the gate refuses changes neither the bar nor its text.
  if (!progressGate_.AcceptFile(value)) return;
  ShowProgress(fileBar_, fileText_, value);
}

void CAutoUpdateDlg::SetTotalProgress(std::int32_t value) {
  if (!progressGate_.AcceptTotal(value)) return;
  ShowProgress(totalBar_, totalText_, value);
}

void CAutoUpdateDlg::SyncUi(std::int32_t value) {
  struct {
    HWND window;
    std::int32_t value;
  } argument = {Handle(), value};
  // The function called does nothing with its argument, so no control changes.
  UiCallFunctionRecord record = {&DoNothing, &argument};
  SendUiCall(Handle(), kUiCallFunction, &record);
}

// The request returns through WindowProc, which runs OnNotifyClose with the frame and this result.
void CAutoUpdateDlg::PostClose(std::int32_t result) { PostCloseRequest(Handle(), result); }

void CAutoUpdateDlg::OnUpdateFinished(bool succeeded) {
  // Idle comes before the notice, whose box holds up this call until it is answered; otherwise the
  // busy display would stand behind it.
  SetBusy(false);
  if (succeeded) {
    Enable(startGame_, true);
  } else {
    ShowNewVersionNotice();
  }
}

void CAutoUpdateDlg::ShowNewVersionNotice() {
  ShowMessageBox(UpdateStatusText(24));
  OpenWebPage(WebPage_Test);
}

void CAutoUpdateDlg::FatalMessage(const wchar_t* text) {
  LogInfo() << L"pcszMessage";
  // A null text becomes an empty one, since a std::wstring must not be built from a null pointer.
  ShowBoxOnWindowThread(text != nullptr ? text : L"", kBoxOkOnly);
  // Reached once the box is answered; this call does not return to its caller.
  ExitProcess(0);
}

std::int32_t CAutoUpdateDlg::ShowBoxOnWindowThread(const std::wstring& text, std::int32_t buttons) {
  if (GetCurrentThreadId() == uiThreadId_) return ShowLauncherMessageBox(text, buttons);
  // On the window's thread the box is owned by the front window of the
  // launcher's family and disables the whole family while it is up, as the
  // status boxes do: a click on the launcher cannot take the keys from it,
  // open a dialog over it or leave it alone on the desktop. Raised on the
  // calling thread it would have no owner and leave the launcher's windows
  // open to the player. Without the window (the launcher is closing) the
  // answer is that of a close request.
  BoxRequest request = {&text, buttons, IDCANCEL};
  UiCallFunctionRecord record = {&ShowRequestedBox, &request};
  // The request lies on this thread's stack and its result is read right afterwards, so this must
  // wait until the box is closed. A posted call would work on a dead record.
  SendUiCall(Handle(), kUiCallFunction, &record);
  return request.result;
}

void CAutoUpdateDlg::OnTimer(UINT_PTR id) {
  if (id == kZoneListTimer) {
    // SetBusy hides this button when it arms the timer, so the list is reloaded only if the button
    // has been shown again since then.
    if (IsWindowVisible(startGame_.Handle())) ReloadZoneList();
    KillTimer(Handle(), kZoneListTimer);
    return;
  }
  if (id != kStatusTimer) return;
  if (statusPollStopped_.load()) {
    KillTimer(Handle(), kStatusTimer);
    return;
  }
  UpdateControl& control = Controller();
  ControllerStatusSource source(control);
  // The poll is given this window to act on, and displayState_ carries over from one tick to the
  // next.
  PollUpdateStatus(control.GetStatus(), source, *this, displayState_, GetTickCount());
}

classlib::Window* CAutoUpdateDlg::ControlById(std::int32_t id) {
  switch (id) {
    case IDC_MAIN_START_UPDATE:
      return &startUpdate_;
    case IDC_MAIN_START_GAME:
      return &startGame_;
    case IDC_MAIN_STOP:
      return &stop_;
    case IDC_MAIN_UPDATING_INDICATOR:
      return &updatingIndicator_;
    case IDC_MAIN_CURRENT_VERSION:
      return &currentVersion_;
    case IDC_MAIN_CURRENT_FILE:
      return &currentFile_;
    case IDC_MAIN_LATEST_VERSION:
      return &latestVersion_;
    case IDC_MAIN_STATUS_LINE:
      return &statusLine_;
    // Callers skip a null result, so a request for any other control has no effect. A control that
    // is to be shown, enabled or given text by id needs its case here.
    default:
      return nullptr;
  }
}

void CAutoUpdateDlg::ShowControl(std::int32_t control, bool shown) {
  if (classlib::Window* window = ControlById(control)) Show(*window, shown);
}

void CAutoUpdateDlg::EnableControl(std::int32_t control, bool enabled) {
  if (classlib::Window* window = ControlById(control)) Enable(*window, enabled);
}

void CAutoUpdateDlg::SetControlText(std::int32_t control, const std::wstring& text, DisplayLayout layout) {
  SetControlText(ControlById(control), text, ControlTable(layout == DisplayLayout::Busy));
}

void CAutoUpdateDlg::KillStatusTimer() {
  // Set on the window's thread too: KillTimer does not remove a tick already in the queue, and
  // OnTimer would otherwise poll once more.
  statusPollStopped_.store(true);
  // A timer can only be killed on its window's thread; from another thread
  // the flag stops the poll at its next tick.
  if (GetCurrentThreadId() == uiThreadId_) KillTimer(Handle(), kStatusTimer);
}

void CAutoUpdateDlg::ShowMessageBox(const std::wstring& text) { ShowLauncherMessageBox(text, kBoxOkOnly); }

void CAutoUpdateDlg::ShowIdle() { SetBusy(false); }

void CAutoUpdateDlg::StartGame(bool quiet) {
  // Holds for this one call only; a click on the start-game button runs with quiet_ at 0.
  quiet_ = quiet ? 1 : 0;
  OnStartGame();
  quiet_ = 0;
}

// A Windows mutex belongs to the thread that took it, so UnlockController must be called on the
// same thread. That thread may lock again, with one unlock for each lock.
void CAutoUpdateDlg::LockController() { WaitForSingleObject(Controller().mutex(), INFINITE); }
void CAutoUpdateDlg::UnlockController() { ReleaseMutex(Controller().mutex()); }

void CAutoUpdateDlg::OnStartGame() {
  GameStartSettings settings;
  settings.installRoot = options_.installRoot;
  settings.proxyAddress = g_proxyServerIp;
  settings.proxyPort = g_proxyServerPort;
  settings.controller = &Controller();
  settings.passThroughArgs = &g_passThroughArgs;
  const GameStartOutcome outcome = StartGameForServer(serverTree_.SelectedRecord(), quiet_ != 0, settings);
  // Once the game has started, the launcher closes itself through the same path as the close
  // button.
  if (outcome.result == GameStartResult::Started) {
    OnStopAndClose();
    return;
  }
  // A failure without text shows no box and only returns the display to idle.
  if (!outcome.boxText.empty()) ShowMessageBox(outcome.boxText);
  // The launcher stays open: idle, so that the player can choose a server
  // and update again, and no start-game button or checking text is left
  // standing from the update before.
  SetBusy(false);
}

void CAutoUpdateDlg::OnStopAndClose() {
  Controller().StopUpdate(kStatusStopped);
  Controller().StopBackDownloader();
  // The result 2 is what OnNotifyClose passes to the frame's EndDialog.
  PostClose(2);
}

void CAutoUpdateDlg::OnClose() { OnStopAndClose(); }

void CAutoUpdateDlg::OnNotifyClose(void* frame, LPARAM result) {
  // The settings dialog runs a modal loop of its own, so it is ended before the frame beneath it.
  if (g_gameSettingsDialog != nullptr) g_gameSettingsDialog->EndDialog(0);
  UpdateControl* control = UpdateControl::GetInstance();
  // Asked here as well, because PostClose can be called without OnStopAndClose having stopped the
  // update.
  control->StopUpdate(kStatusSucceeded);
  LogInfo() << L"CAutoUpdateDlg::OnNotifyClose called!";
  // The frame's end also ends a box that runs above it (a close request
  // that came while a box was up) and takes both off the screen; its modal
  // loop returns, and the process ends, only once this routine is done.
  auto* frameDialog = static_cast<CTransparentDlg*>(frame);
  if (frameDialog != nullptr) frameDialog->EndDialog(result);
  // The process ends with the frame: no file may be left half replaced.
  FinishFileReplacesBeforeClose(control->fileReplaces(), frameDialog != nullptr ? frameDialog->Handle() : nullptr,
                                g_mainWindow != nullptr ? g_mainWindow->Handle() : nullptr);
}

void CAutoUpdateDlg::OnGameSettings() {
  CGameSettingsDialog dialog(options_.installRoot);
  dialog.DoModal();
}

void CAutoUpdateDlg::OnMinimize() {
  // The frame is what gets minimised, not this window; without a frame the click does nothing.
  if (g_frameDialog == nullptr) return;
  SendMessageW(g_frameDialog->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

bool CAutoUpdateDlg::AskContinueAnyway(const wchar_t* text) {
  // Only OK, which is 1, means yes. Cancel is 2 and is also the preset answer when the window is
  // gone, so both count as no.
  return ShowBoxOnWindowThread(text != nullptr ? text : L"", kBoxOkCancel) == 1;
}

void CAutoUpdateDlg::EndProcess() {
  PostMessageW(Handle(), WM_QUIT, 0, 0);
  ExitProcess(0);
}

// The leading :: picks the free function; without it the name would find this member, which takes
// no arguments.
void CAutoUpdateDlg::RestartOuterLauncher() { ::RestartOuterLauncher(Controller(), *this); }

LRESULT CAutoUpdateDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kUiCallMessage:
      // lParam is used as a pointer, so the call runs only after AcceptUiCall has agreed to both
      // values.
      if (AcceptUiCall(wParam, lParam)) RunUiCall(static_cast<std::uint32_t>(wParam), reinterpret_cast<void*>(lParam));
      return 0;
    case kPostCloseMessage:
      // A request that is not accepted yields no routine and is dropped. The routine gets the
      // frame, not this window.
      if (CloseRoutine routine = AcceptCloseRequest(wParam)) routine(g_frameDialog, lParam);
      return 0;
    case kProbeNotify:
      if (wParam == kProbeNotifyRepaintTree) {
        treeRepaintRequests_.fetch_add(1);
        // Only marks the tree for painting, so a burst of probe results can end in a single
        // repaint.
        InvalidateRect(serverTree_.Handle(), nullptr, TRUE);
      }
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      // Passed on as well, so timers that belong to the base class keep working.
      return CControlContainer::WindowProc(message, wParam, lParam);
    case WM_CLOSE:
      // Not passed to the base class: the window goes by the posted close request, after the
      // updates have been told to stop.
      OnClose();
      return 0;
    case WM_DESTROY:
      // No probe thread stores or sends once the window is gone.
      if (probes_) probes_->Stop();
      KillTimer(Handle(), kStatusTimer);
      KillTimer(Handle(), kZoneListTimer);
      return CControlContainer::WindowProc(message, wParam, lParam);
    default:
      return CControlContainer::WindowProc(message, wParam, lParam);
  }
}
