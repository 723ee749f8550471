// The update controller: the one meeting point between the launcher's window
// and its update threads. It starts and stops the update run and publishes
// what the main window polls every 100 ms: the status code, the version texts
// of the answering update server, the start of the downloads, and progress
// and speed figures computed on demand.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "file_replace_guard.h"
#include "update_status.h"

class AutoUpdater;
class BackDownloader;
class IBackDownloadServers;
class IUpdateRunHost;
class UpdateControl;

// Makes the update run for StartUpdate. The launcher's makes an AutoUpdater;
// tests put in runs of their own.
using UpdateRunFactory = AutoUpdater* (*)(UpdateControl& control, const std::vector<std::uint16_t>& serverIds);

class UpdateControl {
 public:
  // The process-wide controller, created on first use and deleted at exit,
  // unless an update run is still working then: the run keeps using it.
  static UpdateControl* GetInstance();
  static void DestroyInstance();

  UpdateControl();
  // Deletes the update run only when its thread has ended: a run still
  // working at exit keeps its storage until the process is gone.
  ~UpdateControl();
  UpdateControl(const UpdateControl&) = delete;
  UpdateControl& operator=(const UpdateControl&) = delete;

  // Starts an update run over the update-server ids of the selected server,
  // in the order they are tried. Stores status 1 before the run's thread
  // starts, so the window never reads the previous run's final status as
  // this run's. Refuses (false) while an earlier run's thread is still alive;
  // false with status 9 when the thread cannot be started.
  bool StartUpdate(const std::vector<std::uint16_t>& serverIds);
  // Asks the run to stop (a run that has begun still goes to its end and
  // stores its own final status) and stores `status`.
  void StopUpdate(std::int32_t status);
  // Starts the background downloader (the -backdownload switch) on the
  // installation root, with the window's servers (SetBackDownloadServers).
  void StartBackDownloader();
  // Starts the given background downloader and owns it.
  void StartBackDownloader(BackDownloader* downloader);
  // Stops the background downloader, when one was started: its download in
  // progress is cancelled and it ends before its next file. Does not wait.
  void StopBackDownloader();
  // Waits until the background downloader's thread has ended, at most
  // `timeoutMs`; true when it has (or none was started). The update run
  // calls it before it touches any file.
  bool WaitForBackDownloaderEnd(std::uint32_t timeoutMs);

  // Percent of the current file, of the whole update, and bytes per
  // millisecond since the downloads began; all from the status code.
  float GetFileProgress();
  float GetTotalProgress();
  std::uint32_t GetDownloadSpeed();
  std::wstring GetStatusText() const { return UpdateStatusText(GetStatus()); }

  std::int32_t GetStatus() const { return m_status.load(); }
  void SetStatus(std::int32_t status) { m_status.store(status); }
  std::uint32_t GetStartTick() const { return m_startTick.load(); }
  void SetStartTick(std::uint32_t tick) { m_startTick.store(tick); }

  // The version texts of the update server that answered (written by the
  // update run and the background downloader, read by the window and the
  // game start), each under the controller's text lock.
  std::wstring GetLastVersionNum() const;
  void SetLastVersionNum(const std::wstring& text);
  std::wstring GetLastResVersionNum() const;
  void SetLastResVersionNum(const std::wstring& text);
  std::wstring GetHashFileHash() const;
  void SetHashFileHash(const std::wstring& text);
  // Display texts that nothing fills yet; the window shows them when they
  // change.
  std::wstring GetCurrentFileText() const;
  std::wstring GetCurrentVersionText() const;

  // Serialises starting and stopping an update, loading the zone list, the
  // game start and the process-ending paths of the update run. Taken with
  // waits without time-out and released by the same thread.
  HANDLE mutex() const { return m_mutex; }

  // True while a started run's thread has not ended.
  bool IsUpdateRunning() const;
  // The current run, or none before the first start. For the window's
  // closing and for tests; the controller keeps owning it.
  AutoUpdater* updater() const;

  // The steps that change installed files; the window's closing waits for
  // them before the process ends.
  FileReplaceGuard& fileReplaces() { return m_fileReplaces; }

  void SetRunHost(IUpdateRunHost* host) { m_runHost.store(host); }
  IUpdateRunHost* runHost() const { return m_runHost.load(); }
  void SetRunFactory(UpdateRunFactory factory) { m_runFactory = factory; }
  // Where the background downloader picks its servers; the main window.
  void SetBackDownloadServers(IBackDownloadServers* servers) { m_backDownloadServers.store(servers); }

  // Where the speed's elapsed time comes from (tests put a fixed clock here).
  std::uint32_t (*tickCount)() = nullptr;

 private:
  std::wstring ReadText(const std::wstring& text) const;
  void WriteText(std::wstring& text, const std::wstring& value);

  HANDLE m_mutex;
  mutable CRITICAL_SECTION m_textLock;
  std::wstring m_lastVersionNum;
  std::wstring m_lastResVersionNum;
  std::wstring m_hashFileHash;
  std::wstring m_currentFileText;
  std::wstring m_currentVersionText;
  std::atomic<std::uint32_t> m_startTick{0};
  std::atomic<std::int32_t> m_status{kStatusChecking};
  // Swapped by StartUpdate and read by the progress getters; both take this
  // lock, so a getter never reads a run that is being replaced.
  mutable CRITICAL_SECTION m_updaterLock;
  AutoUpdater* m_updater = nullptr;
  std::atomic<IUpdateRunHost*> m_runHost{nullptr};
  UpdateRunFactory m_runFactory;
  std::atomic<BackDownloader*> m_backDownloader{nullptr};
  std::atomic<IBackDownloadServers*> m_backDownloadServers{nullptr};
  FileReplaceGuard m_fileReplaces;
};
