// The launcher's main window: the colour-keyed dialog (template 9) that lies
// over the layered frame and carries every control the player uses. It
// loads the zone list into the server tree, starts the probes, starts and
// polls the update (timer 1, every 100 ms) and turns the update's status
// into bars, texts, boxes and finally the game start; timer 2 reloads the
// zone list once after each return to the idle display. UI thread only,
// except the CWndCallBack and IUpdateRunHost operations that say otherwise.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "back_download_servers.h"
#include "bitmap_slider.h"
#include "bmp_button.h"
#include "browser_event_sink.h"
#include "browser_host_handler.h"
#include "control_container.h"
#include "control_layout.h"
#include "main_window_layout.h"
#include "probe_threads.h"
#include "resource_ids.h"
#include "server_tree.h"
#include "transparent_static.h"
#include "update_display.h"
#include "update_run_host.h"
#include "web_browser.h"
#include "web_page_host.h"
#include "wnd_callback.h"

class CTransparentDlg;
class UpdateControl;

// What differs between the launcher and a test of the window.
struct MainWindowOptions {
  // The installation root with a trailing "\"; empty: the application's.
  std::wstring installRoot;
  // Refresh zone_info.xml from the zone-list servers before loading it.
  bool refreshZoneList = true;
  // The probe threads' round-trip measurement; none: PingHost.
  PingFunction ping = nullptr;
  DWORD probeIntervalMs = kProbeIntervalMs;
  // A stand-in for the embedded browser's dispatch interface (its Document
  // property and Navigate method); none: the system's WebBrowser control.
  IDispatch* browserControl = nullptr;
  // The frame that shows this window, when it is the launcher's: it decodes
  // its picture while the set-up waits for the zone-list refresh.
  CTransparentDlg* frame = nullptr;
};

class CAutoUpdateDlg : public CControlContainer,
                       public CWndCallBack,
                       public ITreeCtrlSink,
                       public IUpdateDisplay,
                       public IUpdateRunHost {
 public:
  enum { IDD = IDD_MAIN_WINDOW };
  static constexpr UINT_PTR kStatusTimer = 1;
  static constexpr UINT kStatusTimerMs = 100;
  static constexpr UINT_PTR kZoneListTimer = 2;
  static constexpr UINT kZoneListTimerMs = 5000;

  explicit CAutoUpdateDlg(HWND parent = nullptr, MainWindowOptions options = MainWindowOptions());
  ~CAutoUpdateDlg() override;

  // The frame's factory of the launcher's main window.
  static classlib::Dialog* CreateForFrame(CTransparentDlg& frame);

  void LoadZoneList();
  void ReloadZoneList();
  void OnStartUpdate();
  // Starts timer 1, the status poll.
  void ArmStatusPoll();
  void SetBusy(bool busy);
  void OnStartGame();
  void OnStopAndClose();
  void OnClose();
  void OnMinimize();
  void OnGameSettings();
  // The close routine that message 0x465 runs on the window's thread.
  static void OnNotifyClose(void* frame, LPARAM result);

  // The embedded browser's DocumentComplete (its event sink calls it): only
  // the first one installs the host handler, opens the news page and shows
  // the page area (WebPageHost::ShowWebThreadFunc).
  void OnDocumentComplete(IDispatch* document, VARIANT* url);

  // Sets the control's text and repaints the window under the control's
  // rectangle in `table` (the texts are transparent).
  virtual void SetControlText(classlib::Window* control, const std::wstring& text, const ControlLayout* table);
  virtual void ShowNewVersionNotice();

  // CWndCallBack
  void SyncUi(std::int32_t value) override;
  void SetFileProgress(std::int32_t value) override;
  void SetTotalProgress(std::int32_t value) override;
  void PostClose(std::int32_t result) override;
  void OnUpdateFinished(bool succeeded) override;
  // Shows the text on the window's thread, whichever thread calls it, then
  // ends the process with exit code 0.
  void FatalMessage(const wchar_t* text) override;

  // ITreeCtrlSink
  void OnSelChanged(ServerItem* record, HTREEITEM row, RvServerTree* tree) override;

  // IUpdateDisplay (the status poll's decisions act through these)
  void ShowControl(std::int32_t control, bool shown) override;
  void EnableControl(std::int32_t control, bool enabled) override;
  void SetControlText(std::int32_t control, const std::wstring& text, DisplayLayout layout) override;
  // Also IUpdateRunHost's: may be called from an update thread.
  void KillStatusTimer() override;
  void ShowMessageBox(const std::wstring& text) override;
  void ShowIdle() override;
  void StartGame(bool quiet) override;
  void LockController() override;
  void UnlockController() override;

  // IUpdateRunHost (called on the update run's thread)
  // The question is shown on the window's thread; the update run's thread
  // waits for the answer.
  bool AskContinueAnyway(const wchar_t* text) override;
  void EndProcess() override;
  void RestartOuterLauncher() override;

  RvServerTree& serverTree() { return serverTree_; }
  const std::wstring& zoneListPath() const { return zoneListPath_; }
  const std::wstring& settingsPath() const { return settingsPath_; }
  // Where the embedded browser's events arrive.
  IDispatch* browserEvents() { return &browserEvents_; }
  // Repaint requests (message 0x466) that the window has handled.
  std::uint32_t treeRepaintRequests() const { return treeRepaintRequests_.load(); }

  // Update-server ids of the last used server, filled by LoadZoneList (the
  // background downloader reads its own copy of them).
  std::vector<std::uint16_t> m_lastUpdateServerIds;

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnTimer(UINT_PTR id);
  // The launcher's box with its result, shown on the window's thread also
  // when another thread asks for it (which then waits for the answer).
  std::int32_t ShowBoxOnWindowThread(const std::wstring& text, std::int32_t buttons);
  // The displays show the page area once the page logic has revealed it.
  void ShowWebPageInLayouts();
  void RouteCommands();
  classlib::Window* ControlById(std::int32_t id);
  const ControlLayout* ControlTable(bool busy) const;
  // Shows `percent` on a bar and its text, repainting under the text.
  void ShowProgress(CBitmapSlider& bar, CTransparentStatic& text, std::int32_t percent);
  UpdateControl& Controller() const;

  MainWindowOptions options_;

  CBmpButton startUpdate_;
  CBmpButton recharge_;
  CBmpButton startGame_;
  CBmpButton registration_;
  CBmpButton officialSite_;
  CBmpButton forum_;
  CBmpButton customerService_;
  CBmpButton minimise_;
  CBmpButton close_;
  CBmpButton stop_;
  CBmpButton updatingIndicator_;
  CBmpButton settings_;
  CBmpButton download_;
  CRvBrowserHandler browserHandler_;
  // The web page's event sink; it outlives the page, which disconnects it.
  CBrowserEventSink browserEvents_{[this](IDispatch* document, VARIANT* url) { OnDocumentComplete(document, url); }};
  CWebBrowser2 webPage_;
  CBitmapSlider fileBar_;
  CTransparentStatic fileText_;
  CBitmapSlider totalBar_;
  CTransparentStatic totalText_;
  CTransparentStatic progressLabel_;
  CTransparentStatic currentVersion_;
  CTransparentStatic currentFile_;
  CTransparentStatic latestVersion_;
  CTransparentStatic statusLine_;
  std::uint8_t quiet_ = 0;
  // Holds the document-complete flag.
  WebPageHost webPageHost_{webPage_, browserHandler_};
  RvServerTree serverTree_;
  std::wstring zoneListPath_;
  std::wstring settingsPath_;

  MainWindowLayouts layouts_ = {};
  ProgressDisplayGate progressGate_;
  UpdateDisplayState displayState_;
  std::unique_ptr<ProbeSet> probes_;
  // What the background downloader's thread reads of the zone list.
  ZoneListBackDownloadServers backDownloadServers_;
  std::atomic<bool> statusPollStopped_{false};
  std::atomic<std::uint32_t> treeRepaintRequests_{0};
  DWORD uiThreadId_ = 0;
};

// The main window, set by its constructor and never cleared.
extern CAutoUpdateDlg* g_mainWindow;
