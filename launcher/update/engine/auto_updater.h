// The foreground update run: refuses to work beside a running game client,
// takes the version file from the first update server that answers, brings
// the digest list up to date, works out the missing and changed files,
// fetches the resource list first, downloads and unpacks the rest in two
// passes of ten workers, replaces the launcher itself when the update brought
// a new one, and reports every stage through the controller's status code.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "download.h"
#include "profile_section.h"
#include "thread.h"

class IDownload;
class UpdateControl;

// The game client's identifier, a GUID in registry form without braces; the
// client creates the file mapping "QVR-Online CLIENT{{<id>}}" while it runs.
// A setting that must equal the game client's.
extern std::wstring g_gameClientId;
std::wstring GameClientMappingName();

// Process-wide state of the download passes of the run that is going on.
// The queue grows by each pass's list; workers take paths by index. Both are
// changed only under the queue's lock, inside the pass code.
extern std::vector<std::wstring>& g_downloadQueue;
extern std::atomic<std::int32_t> g_nextDownloadIndex;
// Empties the queue at the start of a run.
void ResetDownloadQueue();
// Files whose download step has ended in this run, delivered or not.
extern std::atomic<std::int32_t> g_finishedFileCount;
// Set when a file of the current pass failed; in pass 1 it stops the workers.
extern std::atomic<bool> g_downloadFailed;
// True while the queue holds paths that no worker has taken yet.
bool QueuedPathsLeft();
// Where the package downloads ask for free disk space; none: the system.
// Tests put a full disk here.
extern FreeSpaceQuery g_packageFreeSpaceQuery;
// Where the workers' unpacked bytes are written; none: the file itself.
// Tests put a full disk here.
extern ArchiveWriteFn g_packageUnpackWrite;

// Copies a new launcher file from "backup\" over the installed one; false
// with the thread's last error set. Tests hold the copy here.
using LauncherFileCopy = bool (*)(const wchar_t* source, const wchar_t* target);
extern LauncherFileCopy g_launcherFileCopy;

constexpr std::int32_t kDownloadWorkerCount = 10;

// A file of the launcher itself: the path names "Brevanix.exe" or
// "Brevanix.dll" (case-sensitive). Unpacked into "backup\" and copied into
// place once pass 1 has ended.
bool IsLauncherFile(const std::wstring& path);

// How one package ended (see AutoUpdater::DownloadAndExtract).
enum class PackageResult {
  Installed,
  Failed,
  DiskFull,
  TooSlow,  // not delivered, and a server sent below the low-speed limit
};

class AutoUpdater : public Orrin::Thread {
 public:
  // `installRoot` ends in "\"; the controller passes the installation root.
  AutoUpdater(UpdateControl& control, const std::vector<std::uint16_t>& serverIds, const std::wstring& installRoot);
  ~AutoUpdater() override;

  // A stop request does not shorten a run that has begun.
  void Stop() override {}
  void Run() override;

  // The update sequence; true when it ended without a failure.
  bool DoUpdate();
  // True when an update server answered with its version file; that server's
  // id moves to the front of the list.
  bool SelectUpdateServer();
  // True when the installed digest list matches the version file's digest or
  // was replaced by a server's list that does.
  bool GetFileHashinfo();

  // Fraction of the first running download (0 to 1).
  float GetCurrentFileProgress();
  // Fraction of the whole update (0 to 1), never decreasing during a run.
  float GetTotalProgress();

  // Fills the two file lists from the digest lists of the installation.
  void CompareHashList();
  void CompareResourceList();

  // Fetches one update package from the update bases and unpacks it over its
  // file; used for the resource list before the lists are complete.
  PackageResult DownloadAndExtract(const std::wstring& path);
  // One pass of ten workers over the list that the pass-2 flag selects.
  // False when no worker thread could be started.
  bool RunDownloadPass();
  static DWORD WINAPI DownloadThreadProc(LPVOID updater);

  // How long the run waits for a cancelled background downloader to end
  // before it goes on (it never unpacks beside one all the same).
  std::uint32_t backDownloadEndWaitMs = 60000;

  const std::vector<std::uint16_t>& serverIds() const { return m_serverIds; }
  const std::vector<std::wstring>& updateFiles() const { return m_updateFiles; }
  const std::vector<std::wstring>& resourceFiles() const { return m_resourceFiles; }
  const std::wstring& installRoot() const { return m_installRoot; }
  std::int32_t failureStatus() const { return m_failureStatus.load(); }

 private:
  struct PackageNames;
  enum class FetchOutcome { Delivered, NotDelivered, DiskFull, TooSlow };

  bool DoUpdateFallBack();
  // Remembers a fetch of the version file or digest list that ended because
  // its server sent too slowly: the run's ending then says so.
  void NoteFetchResult(std::int32_t result);
  bool ReplaceLauncherFiles();
  void RefuseAndEndProcess();
  // One worker's loop over the queue; false when it stopped after a failure.
  bool WorkOnQueue(std::int32_t slot);
  // Steps of one package, shared by the workers and DownloadAndExtract.
  bool MakePackageNames(const std::wstring& path, bool resourcePass, PackageNames& names) const;
  std::wstring PackageAddress(std::uint16_t id, bool resourcePass, const std::wstring& path) const;
  FetchOutcome FetchPackage(const std::wstring& path, bool resourcePass, const PackageNames& names,
                            std::int32_t slot, std::wstring& lastAddress);
  std::int32_t UnpackPackage(const PackageNames& names, DWORD& lastError) const;
  // Deletes what killed unpacks and self-replacements left (temporary files
  // of the one-move replacement) in the folders that the paths' files are
  // unpacked or copied into. Called only while nothing of this launcher
  // writes there: before a pass's workers start, with background unpacks
  // shut out.
  void RemoveUnpackLeftovers(const std::vector<std::wstring>& paths, bool resourcePass) const;
  void PublishDownload(std::int32_t slot, IDownload* download);

  UpdateControl& m_control;
  std::vector<std::uint16_t> m_serverIds;
  const std::wstring m_installRoot;
  IDownload* m_activeDownloads[kDownloadWorkerCount] = {};
  std::int32_t m_slotsTaken = 0;
  std::atomic<bool> m_resourcePass{false};
  std::atomic<std::int32_t> m_failureStatus{0};
  // Guards the active downloads and the slots taken.
  CRITICAL_SECTION m_lock;
  std::vector<std::wstring> m_updateFiles;
  std::vector<std::wstring> m_resourceFiles;
  // Paths of the lists that failed the path check: failed files of their pass.
  std::vector<std::wstring> m_rejectedUpdateFiles;
  std::vector<std::wstring> m_rejectedResourceFiles;
  // The digests an unpacked file must have, from the lists that named it:
  // hashfile.ini for pass 1 and the resource list's fetch, the two local
  // resource digest lists for pass 2. Read before the workers start.
  ProfileSectionIndex m_listedDigests;
  ProfileSectionIndex m_resourceDigests;
  ProfileSectionIndex m_fullPathDigests;
  float m_progressMark = 0.0f;
  std::wstring m_versionFolderAddress;
  std::wstring m_hashListPath;
  std::atomic<bool> m_selfUpdate{false};
  // Written and read on the run's own thread only.
  bool m_fetchTooSlow = false;
};
