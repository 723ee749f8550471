/*
 * Owns the update run and the background downloader, and publishes their state to other threads.
 * Starting and stopping a run are serialised by the mutex, while a separate short lock covers the
 * run pointer, so progress getters need not wait for a start to finish. Status, start tick and the
 * background pointer are atomics, and the texts are copied in and out under their own lock. An
 * object whose thread is still alive is not deleted, neither at a new start nor at exit.
 */
#include "update_control.h"

#include <cstdlib>

#include "auto_updater.h"
#include "back_downloader.h"
#include "download.h"
#include "logger.h"
#include "paths.h"
#include "scope_exit.h"

namespace {

// Guards only the creation of the instance. Made before the program's entry
// runs, so two threads asking for the controller at once never race on it.
HANDLE g_controlCreateMutex = CreateMutexW(nullptr, FALSE, nullptr);
std::atomic<UpdateControl*> g_controlInstance{nullptr};

// The default run factory; its signature must stay that of UpdateRunFactory, since SetRunFactory
// can swap it.
AutoUpdater* MakeAutoUpdater(UpdateControl& control, const std::vector<std::uint16_t>& serverIds) {
  std::wstring root;
  GetInstallPath(std::wstring(), root);
  return new AutoUpdater(control, serverIds, root);
}

// Wraps GetTickCount because its return type and calling convention differ from those of the
// `tickCount` pointer.
std::uint32_t SystemTickCount() { return GetTickCount(); }

// Polls without waiting. A run with no thread handle counts as ended, so one whose thread failed
// to start can be replaced and deleted.
bool ThreadHasEnded(const AutoUpdater* run) {
  return run->handle() == nullptr || WaitForSingleObject(run->handle(), 0) != WAIT_TIMEOUT;
}

}  // namespace

UpdateControl* UpdateControl::GetInstance() {
  UpdateControl* instance = g_controlInstance.load();
  if (instance) return instance;
  ScopedMutexLock lock(g_controlCreateMutex);
  // Looked up again under the mutex: a thread that waited here finds the instance the other one
  // made. The pointer is stored only after construction, so the lock-free check above never sees a
  // half-built controller.
  instance = g_controlInstance.load();
  if (!instance) {
    instance = new UpdateControl;
    g_controlInstance.store(instance);
    std::atexit(&UpdateControl::DestroyInstance);
  }
  return instance;
}

void UpdateControl::DestroyInstance() {
  // The launcher closes without waiting for a run under way (the process
  // ends right after the exit handlers). Such a run still stores its status
  // and reads the version texts through the controller, and a background
  // download reads them too, so the controller stays until the process is
  // gone.
  UpdateControl* instance = g_controlInstance.load();
  if (instance && (instance->IsUpdateRunning() || !instance->WaitForBackDownloaderEnd(0))) return;
  // The exchange clears the pointer before the destructor runs, so GetInstance cannot hand out an
  // object being deleted.
  delete g_controlInstance.exchange(nullptr);
}

UpdateControl::UpdateControl()
    : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)), m_runFactory(&MakeAutoUpdater) {
  InitializeCriticalSection(&m_textLock);
  InitializeCriticalSection(&m_updaterLock);
  tickCount = &SystemTickCount;
}

UpdateControl::~UpdateControl() {
  LogInfo() << L"delete UpdateControl1";
  if (m_updater && ThreadHasEnded(m_updater)) delete m_updater;
  BackDownloader* background = m_backDownloader.load();
  // The same rule as for the run: deleted only without a thread or with an ended one, otherwise
  // left in memory.
  if (background && (!background->handle() || WaitForSingleObject(background->handle(), 0) != WAIT_TIMEOUT)) {
    delete background;
  }
  DeleteCriticalSection(&m_updaterLock);
  DeleteCriticalSection(&m_textLock);
  if (m_mutex) CloseHandle(m_mutex);
}

// A refused start returns before anything changes: the status, the current run and the background
// downloader stay as they were.
bool UpdateControl::StartUpdate(const std::vector<std::uint16_t>& serverIds) {
  ScopedMutexLock lock(m_mutex);
  LogInfo() << L"开始升级";
  if (IsUpdateRunning()) {
    LogError() << L"update already running, start refused";
    return false;
  }
  // The run waits for the cancelled background downloader to end before it
  // touches any file (WaitForBackDownloaderEnd).
  StopBackDownloader();

  // The earlier run's thread has ended, so its object can go.
  AutoUpdater* run = m_runFactory(*this, serverIds);
  // Only the swap is under the lock. Getters hold it for their whole call into the run, so once it
  // is released none still uses `previous`, and deleting that outside keeps them from waiting on
  // its destructor.
  EnterCriticalSection(&m_updaterLock);
  AutoUpdater* previous = m_updater;
  m_updater = run;
  LeaveCriticalSection(&m_updaterLock);
  delete previous;

  m_status.store(kStatusChecking);
  run->Start();
  // The failed run stays as the current one; having no handle, it does not block the next start,
  // which deletes it.
  if (!run->handle()) {
    LogError() << L"update thread not started, sys error : " << static_cast<std::uint32_t>(GetLastError());
    m_status.store(kStatusFailed);
    return false;
  }
  return true;
}

void UpdateControl::StopUpdate(std::int32_t status) {
  {
    // Under the mutex, so StartUpdate cannot replace the run meanwhile.
    ScopedMutexLock lock(m_mutex);
    AutoUpdater* run = updater();
    if (run) {
      // The qualified name runs the thread base class's own Stop, whatever the run's class
      // declares under that name; the run's Stop follows.
      run->Orrin::Thread::Stop();
      run->Stop();
    }
  }
  m_status.store(status);
}

// Reads the servers pointer now, so SetBackDownloadServers must be called earlier.
void UpdateControl::StartBackDownloader() {
  std::wstring root;
  GetInstallPath(std::wstring(), root);
  StartBackDownloader(new BackDownloader(*this, m_backDownloadServers.load(), root));
}

// Takes ownership either way: a second downloader is deleted without being started.
void UpdateControl::StartBackDownloader(BackDownloader* downloader) {
  // Started at most once per process; it lives as long as the process.
  if (m_backDownloader.load()) {
    delete downloader;
    return;
  }
  // Stored before Start, so the thread can be stopped and waited for through the controller as
  // soon as it runs.
  m_backDownloader.store(downloader);
  downloader->Start();
}

void UpdateControl::StopBackDownloader() {
  BackDownloader* background = m_backDownloader.load();
  if (background) background->Stop();
}

bool UpdateControl::WaitForBackDownloaderEnd(std::uint32_t timeoutMs) {
  BackDownloader* background = m_backDownloader.load();
  if (!background || !background->handle()) return true;
  return WaitForSingleObject(background->handle(), timeoutMs) != WAIT_TIMEOUT;
}

float UpdateControl::GetFileProgress() {
  // Read once, so all the tests below judge the same status even if a worker changes it meanwhile.
  const std::int32_t status = m_status.load();
  if (status == kStatusUpdating || status == kStatusInstalling || status == kStatusChecking) {
    EnterCriticalSection(&m_updaterLock);
    const float fraction = m_updater ? m_updater->GetCurrentFileProgress() : 0.0f;
    LeaveCriticalSection(&m_updaterLock);
    return fraction * 100.0f;
  }
  if (status == kStatusUpToDate || status == kStatusSucceeded) return 100.0f;
  return 0.0f;
}

float UpdateControl::GetTotalProgress() {
  const std::int32_t status = m_status.load();
  // Checking shows a full total bar, whereas the file bar asks the run for its fraction in that
  // state.
  if (status == kStatusChecking) return 100.0f;
  if (status == kStatusUpdating || status == kStatusInstalling) {
    EnterCriticalSection(&m_updaterLock);
    const float fraction = m_updater ? m_updater->GetTotalProgress() : 0.0f;
    LeaveCriticalSection(&m_updaterLock);
    return fraction * 100.0f;
  }
  if (status == kStatusUpToDate || status == kStatusSucceeded) return 100.0f;
  return 0.0f;
}

std::uint32_t UpdateControl::GetDownloadSpeed() {
  if (m_status.load() != kStatusUpdating) return 0;
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 gives
  // 0x200, or 512 ms. Zero elapsed is caught before the division.
  const std::uint32_t elapsed = tickCount() - m_startTick.load();
  if (elapsed == 0) return 0;
  // Whole bytes per millisecond, rounded down: 5,000,000 bytes in 2,000 ms give 2,500.
  return static_cast<std::uint32_t>(g_totalDownloadBytes.load()) / elapsed;
}

// Takes the member by reference so that the copy is made inside the lock; passing it by value
// would read it before the lock is held.
std::wstring UpdateControl::ReadText(const std::wstring& text) const {
  EnterCriticalSection(&m_textLock);
  std::wstring copy = text;
  LeaveCriticalSection(&m_textLock);
  return copy;
}

void UpdateControl::WriteText(std::wstring& text, const std::wstring& value) {
  EnterCriticalSection(&m_textLock);
  text = value;
  LeaveCriticalSection(&m_textLock);
}

std::wstring UpdateControl::GetLastVersionNum() const { return ReadText(m_lastVersionNum); }
void UpdateControl::SetLastVersionNum(const std::wstring& text) { WriteText(m_lastVersionNum, text); }
std::wstring UpdateControl::GetLastResVersionNum() const { return ReadText(m_lastResVersionNum); }
void UpdateControl::SetLastResVersionNum(const std::wstring& text) { WriteText(m_lastResVersionNum, text); }
std::wstring UpdateControl::GetHashFileHash() const { return ReadText(m_hashFileHash); }
void UpdateControl::SetHashFileHash(const std::wstring& text) { WriteText(m_hashFileHash, text); }
std::wstring UpdateControl::GetCurrentFileText() const { return ReadText(m_currentFileText); }
std::wstring UpdateControl::GetCurrentVersionText() const { return ReadText(m_currentVersionText); }

bool UpdateControl::IsUpdateRunning() const {
  EnterCriticalSection(&m_updaterLock);
  const bool running = m_updater && !ThreadHasEnded(m_updater);
  LeaveCriticalSection(&m_updaterLock);
  return running;
}

// The lock covers only reading the pointer. A caller that goes on to use the run must keep
// StartUpdate from deleting it, as StopUpdate does by holding the mutex.
AutoUpdater* UpdateControl::updater() const {
  EnterCriticalSection(&m_updaterLock);
  AutoUpdater* run = m_updater;
  LeaveCriticalSection(&m_updaterLock);
  return run;
}
