// The ten package workers of a pass and the single-package fetch: each file
// is downloaded as a 7z package into "<target>.7z", unpacked over its target
// and the package deleted. The launcher's own files are unpacked into
// "backup\" instead; the run copies them into place after pass 1.
#include <exception>
#include <set>

#include "archive_tool.h"
#include "auto_updater.h"
#include "download.h"
#include "file_container.h"
#include "file_replace_guard.h"
#include "http_download.h"
#include "logger.h"
#include "package_unpack.h"
#include "path_exists.h"
#include "relative_path.h"
#include "resource_list.h"
#include "server_file_caps.h"
#include "server_files.h"
#include "single_file_fetch.h"
#include "update_control.h"
#include "whole_file_replace.h"

// Never freed, like its lock: a worker may still take a path from it while
// the process's exit handlers run.
std::vector<std::wstring>& g_downloadQueue = *new std::vector<std::wstring>;
std::atomic<std::int32_t> g_nextDownloadIndex{0};
std::atomic<std::int32_t> g_finishedFileCount{0};
std::atomic<bool> g_downloadFailed{false};
FreeSpaceQuery g_packageFreeSpaceQuery = nullptr;
ArchiveWriteFn g_packageUnpackWrite = nullptr;

namespace {

// Guards g_downloadQueue and g_nextDownloadIndex. Never deleted: it must
// outlive every worker, and a worker may still run while the process exits.
CRITICAL_SECTION& DownloadQueueLock() {
  static CRITICAL_SECTION* lock = [] {
    auto* made = new CRITICAL_SECTION;
    InitializeCriticalSection(made);
    return made;
  }();
  return *lock;
}

bool TakeNextPath(std::wstring& path) {
  CRITICAL_SECTION& lock = DownloadQueueLock();
  EnterCriticalSection(&lock);
  const std::int32_t index = g_nextDownloadIndex.load();
  const bool taken = index < static_cast<std::int32_t>(g_downloadQueue.size());
  if (taken) {
    path = g_downloadQueue[index];
    g_nextDownloadIndex.store(index + 1);
  }
  LeaveCriticalSection(&lock);
  return taken;
}

void AppendToQueue(const std::vector<std::wstring>& paths) {
  CRITICAL_SECTION& lock = DownloadQueueLock();
  EnterCriticalSection(&lock);
  g_downloadQueue.insert(g_downloadQueue.end(), paths.begin(), paths.end());
  LeaveCriticalSection(&lock);
}

// Deletes a file whatever its attributes; 0 or the system error.
DWORD DeleteWholeFile(const std::wstring& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  return DeleteFileW(path.c_str()) ? 0 : GetLastError();
}

// An installed file stays in place until its replacement is unpacked, but a
// file that another process holds must be found before anything is fetched.
// Clears a read-only attribute so the unpacked file can take its place.
// 0 or the system error (ERROR_SHARING_VIOLATION for a held file).
DWORD CheckReplaceable(const std::wstring& target) {
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}

void DeleteArchive(const std::wstring& archive) {
  if (PathExists(archive)) DeleteWholeFile(archive);
}

}  // namespace

void ResetDownloadQueue() {
  CRITICAL_SECTION& lock = DownloadQueueLock();
  EnterCriticalSection(&lock);
  g_downloadQueue.clear();
  g_nextDownloadIndex.store(0);
  LeaveCriticalSection(&lock);
}

bool QueuedPathsLeft() {
  CRITICAL_SECTION& lock = DownloadQueueLock();
  EnterCriticalSection(&lock);
  const bool left = g_nextDownloadIndex.load() < static_cast<std::int32_t>(g_downloadQueue.size());
  LeaveCriticalSection(&lock);
  return left;
}

struct AutoUpdater::PackageNames {
  std::wstring localPath;  // "backup\" and the path for a launcher file, else the path
  std::wstring target;     // the root and the local path
  std::wstring archive;    // the target and ".7z"
  std::wstring digest;     // the MD5 the list that named the file gives; empty: none
  std::int32_t sizeLimit = 0;  // the package's cap in bytes; 0: none
};

bool AutoUpdater::MakePackageNames(const std::wstring& path, bool resourcePass, PackageNames& names) const {
  names.localPath = IsLauncherFile(path) ? L"backup\\" + path : path;
  if (!JoinUnderRoot(m_installRoot, names.localPath, names.target)) return false;
  names.archive = names.target + L".7z";
  // The resource list is read whole once unpacked; game packages stream.
  names.sizeLimit = !resourcePass && path.find(kResourceListName) != std::wstring::npos ? kResourceListCap : 0;
  names.digest = resourcePass ? ListedResourceDigest(m_resourceDigests, m_fullPathDigests, path)
                              : m_listedDigests.Find(path);
  const std::size_t cut = names.target.rfind(L'\\');
  return cut != std::wstring::npos && cut + 1 < names.target.size();
}

std::wstring AutoUpdater::PackageAddress(std::uint16_t id, bool resourcePass, const std::wstring& path) const {
  std::wstring base;
  const bool hasBase = resourcePass ? GetResourceBaseUrl(id, base) : GetUpdateBaseUrl(id, base);
  if (!hasBase) return std::wstring();
  const std::wstring version = resourcePass ? m_control.GetLastResVersionNum() : m_control.GetLastVersionNum();
  std::wstring address = base + L"\\" + version + L"\\" + path;
  for (wchar_t& c : address) {
    if (c == L'\\') c = L'/';
  }
  return address;
}

void AutoUpdater::PublishDownload(std::int32_t slot, IDownload* download) {
  if (slot < 0) return;
  EnterCriticalSection(&m_lock);
  m_activeDownloads[slot] = download;
  LeaveCriticalSection(&m_lock);
}

AutoUpdater::FetchOutcome AutoUpdater::FetchPackage(const std::wstring& path, bool resourcePass,
                                                    const PackageNames& names, std::int32_t slot,
                                                    std::wstring& lastAddress) {
  bool tooSlow = false;
  for (const std::uint16_t id : m_serverIds) {
    const std::wstring address = PackageAddress(id, resourcePass, path);
    if (address.empty()) continue;
    lastAddress = address;
    // A sink writes from the file's start without truncating it: what an
    // earlier server left must not trail this one's package.
    DeleteArchive(names.archive);
    std::int32_t result;
    std::wstring errorText;
    {
      FileContainer file(names.archive);
      CImplHttpDownload download;
      ApplyLauncherDownloadSettings(download);
      download.SetSizeLimit(names.sizeLimit);
      if (g_packageFreeSpaceQuery) download.SetFreeSpaceQuery(g_packageFreeSpaceQuery);
      download.Start(address, &file);
      PublishDownload(slot, &download);
      if (download.transferThread()) WaitForSingleObject(download.transferThread(), INFINITE);
      PublishDownload(slot, nullptr);
      download.ReleaseContainer();
      file.Close();
      result = download.lastResult();
      errorText = download.GetErrorText();
    }
    if (result == Error_DiskSpace) return FetchOutcome::DiskFull;
    if (result == Success_Download) return FetchOutcome::Delivered;
    if (result == Error_LowSpeed) tooSlow = true;
    LogError() << L"dwError != IDownload::Success_Download !code : " << result;
    // A pass's workers (each holds a slot) add the download's own reason; the
    // single fetch of the resource list logs the code alone, unless its
    // package was refused for its size.
    if (slot >= 0 || result == Error_TooLarge) LogError() << L"MSG : " << errorText;
  }
  return tooSlow ? FetchOutcome::TooSlow : FetchOutcome::NotDelivered;
}

std::int32_t AutoUpdater::UnpackPackage(const PackageNames& names, DWORD& lastError) const {
  const std::int32_t result =
      UnpackPackageOver(names.archive, names.target, names.digest, g_packageUnpackWrite, lastError);
  if (result != kArchiveToolOk && lastError == kArchiveToolDigestMismatch) {
    LogError() << L"unpacked file does not match its listed digest " << names.digest << L", not installed : "
               << names.target;
  }
  return result;
}

void AutoUpdater::RemoveUnpackLeftovers(const std::vector<std::wstring>& paths, bool resourcePass) const {
  std::set<std::wstring> folders;
  const auto addFolderOf = [&folders](const std::wstring& file) {
    folders.insert(file.substr(0, file.rfind(L'\\') + 1));
  };
  for (const std::wstring& path : paths) {
    PackageNames names;
    if (!MakePackageNames(path, resourcePass, names)) continue;
    addFolderOf(names.target);
    // The self-replacement copies a launcher file beside the installed one.
    std::wstring installed;
    if (IsLauncherFile(path) && JoinUnderRoot(m_installRoot, path, installed)) addFolderOf(installed);
  }
  for (const std::wstring& folder : folders) {
    const std::size_t removed = RemoveTemporaryLeftovers(folder);
    if (removed > 0) LogInfo() << L"removed leftover temporary files : " << folder << L" count : " << removed;
  }
}

bool AutoUpdater::RunDownloadPass() {
  const bool resourcePass = m_resourcePass.load();
  m_selfUpdate.store(false);
  g_downloadFailed.store(false);
  EnterCriticalSection(&m_lock);
  m_slotsTaken = 0;
  for (IDownload*& download : m_activeDownloads) download = nullptr;
  LeaveCriticalSection(&m_lock);

  const std::vector<std::wstring>& list = resourcePass ? m_resourceFiles : m_updateFiles;
  AppendToQueue(list);
  if (!resourcePass) {
    for (const std::wstring& path : list) {
      if (IsLauncherFile(path)) m_selfUpdate.store(true);
    }
  }

  HANDLE workers[kDownloadWorkerCount];
  DWORD started = 0;
  for (std::int32_t i = 0; i < kDownloadWorkerCount; ++i) {
    HANDLE worker = CreateThread(nullptr, 0, &AutoUpdater::DownloadThreadProc, this, 0, nullptr);
    if (worker) workers[started++] = worker;
  }
  if (started == 0) {
    LogError() << L"no download thread started, sys error : " << static_cast<std::uint32_t>(GetLastError());
    g_downloadFailed.store(true);
    return false;
  }
  WaitForMultipleObjects(started, workers, TRUE, INFINITE);
  for (DWORD i = 0; i < started; ++i) CloseHandle(workers[i]);
  return true;
}

DWORD WINAPI AutoUpdater::DownloadThreadProc(LPVOID updater) {
  auto* self = static_cast<AutoUpdater*>(updater);
  std::int32_t slot = -1;
  EnterCriticalSection(&self->m_lock);
  if (self->m_slotsTaken < kDownloadWorkerCount) slot = self->m_slotsTaken++;
  LeaveCriticalSection(&self->m_lock);
  return self->WorkOnQueue(slot) ? 1 : 0;
}

bool AutoUpdater::WorkOnQueue(std::int32_t slot) {
  const bool resourcePass = m_resourcePass.load();
  // After a failed file pass 1 ends; pass 2 goes on to the end of the queue.
  auto failFile = [&](const PackageNames* names) {
    g_downloadFailed.store(true);
    if (names && !resourcePass) DeleteArchive(names->archive);
    return resourcePass;
  };
  auto failLocked = [&](const std::wstring& lockedName, DWORD error, const PackageNames& names) {
    if (!resourcePass && error == ERROR_SHARING_VIOLATION) {
      SetLockedFileName(lockedName);
      m_failureStatus.store(kStatusFileLocked);
    }
    return failFile(&names);
  };

  for (;;) {
    if (g_downloadFailed.load() && !resourcePass) return false;
    // The launcher is closing: a file begun now could not be finished.
    if (m_control.fileReplaces().closing()) {
      g_downloadFailed.store(true);
      return false;
    }
    std::wstring path;
    if (!TakeNextPath(path)) return true;

    PackageNames names;
    if (!MakePackageNames(path, resourcePass, names)) {
      LogError() << L"refused path outside the installation: " << path;
      g_finishedFileCount.fetch_add(1);
      if (!failFile(nullptr)) return false;
      continue;
    }
    if (PathExists(names.archive)) {
      const DWORD error = DeleteWholeFile(names.archive);
      if (error != 0) {
        LogInfo() << L"Delete local file : " << names.archive << L" code : " << static_cast<std::uint32_t>(error);
        if (!failLocked(names.localPath + L".7z", error, names)) return false;
        continue;
      }
    }
    if (PathExists(names.target)) {
      const DWORD error = CheckReplaceable(names.target);
      if (error != 0) {
        LogInfo() << L"Delete local file : " << names.target << L" code : " << static_cast<std::uint32_t>(error);
        if (!failLocked(names.localPath, error, names)) return false;
        continue;
      }
    }

    std::wstring address;
    const FetchOutcome outcome = FetchPackage(path, resourcePass, names, slot, address);
    if (outcome == FetchOutcome::DiskFull) {
      LogError() << L"HttpFetchFile download error: disk space not enough !";
      m_failureStatus.store(kStatusDiskFull);
      g_downloadFailed.store(true);
      DeleteArchive(names.archive);
      if (!resourcePass) return false;
      continue;
    }
    g_finishedFileCount.fetch_add(1);
    LogInfo() << L"Download package address:" << address << L" local path" << names.archive;
    if (outcome == FetchOutcome::NotDelivered || outcome == FetchOutcome::TooSlow) {
      if (outcome == FetchOutcome::TooSlow && !resourcePass) m_failureStatus.store(kStatusDownloadTimedOut);
      if (!failFile(&names)) return false;
      continue;
    }
    if (!PathExists(names.archive)) {
      LogError() << L"file :\" " << names.archive << L"\" not exist at all";
      if (!failFile(&names)) return false;
      continue;
    }
    // Once begun, the unpack and the archive's clean-up finish before the
    // launcher ends; none begins after its closing has begun.
    ScopedFileReplace replace(m_control.fileReplaces(), FileReplaceGuard::Step::Unpack);
    if (!replace.began()) {
      LogInfo() << L"launcher closing, not unpacked : " << names.archive;
      DeleteArchive(names.archive);
      g_downloadFailed.store(true);
      return false;
    }
    DWORD lastError = 0;
    std::int32_t result;
    try {
      result = UnpackPackage(names, lastError);
    } catch (const std::exception&) {
      LogError() << L"error when uncompress(memDestFile";
      DeleteArchive(names.archive);
      if (!failFile(&names)) return false;
      continue;
    }
    if (result != kArchiveToolOk) {
      LogError() << L"uncompress : \"" << names.archive << L"\" error code:" << result << L"  system error : "
                 << static_cast<std::uint32_t>(lastError);
      if (lastError == ERROR_DISK_FULL) {
        m_failureStatus.store(kStatusDiskFull);
        DeleteArchive(names.archive);
      } else if (lastError == kArchiveToolDigestMismatch) {
        // Fetching it again would bring the same package: it goes, and in
        // pass 1 the player is told the update's files did not check out.
        if (!resourcePass) m_failureStatus.store(kStatusVerifyFailed);
        DeleteArchive(names.archive);
      }
      if (!failFile(&names)) return false;
      continue;
    }
    DeleteArchive(names.archive);
  }
}

PackageResult AutoUpdater::DownloadAndExtract(const std::wstring& path) {
  PackageNames names;
  if (!MakePackageNames(path, false, names)) {
    LogError() << L"refused path outside the installation: " << path;
    return PackageResult::Failed;
  }
  DeleteArchive(names.archive);
  if (PathExists(names.target)) {
    const DWORD error = CheckReplaceable(names.target);
    if (error != 0) {
      LogInfo() << L"Delete local file : " << names.target << L" code : " << static_cast<std::uint32_t>(error);
      return PackageResult::Failed;
    }
  }

  PackageResult result = PackageResult::Failed;
  std::wstring address;
  const FetchOutcome outcome = FetchPackage(path, false, names, -1, address);
  if (outcome == FetchOutcome::DiskFull) {
    LogError() << L"HttpFetchFile download error: disk space not enough !";
    result = PackageResult::DiskFull;
  } else {
    if (outcome == FetchOutcome::TooSlow) result = PackageResult::TooSlow;
    LogInfo() << L"Download package address:" << address << L" local path" << names.archive;
  }
  // As for a worker: the unpack and the archive's deletion run to their end
  // once begun, and none begins while the launcher closes.
  ScopedFileReplace replace(m_control.fileReplaces(), FileReplaceGuard::Step::Unpack);
  if (outcome == FetchOutcome::Delivered) {
    if (!replace.began()) {
      LogInfo() << L"launcher closing, not unpacked : " << names.archive;
    } else if (!PathExists(names.archive)) {
      LogError() << L"file :\" " << names.archive << L"\" not exist at all";
    } else {
      DWORD lastError = 0;
      try {
        const std::int32_t unpacked = UnpackPackage(names, lastError);
        if (unpacked == kArchiveToolOk) {
          result = PackageResult::Installed;
        } else {
          LogError() << L"uncompress : \"" << names.archive << L"\" error code:" << unpacked << L"  system error : "
                     << static_cast<std::uint32_t>(lastError);
          if (lastError == ERROR_DISK_FULL) result = PackageResult::DiskFull;
        }
      } catch (const std::exception&) {
        LogError() << L"error when uncompress(memDestFile";
      }
    }
  }
  if (PathExists(names.archive)) {
    const DWORD error = DeleteWholeFile(names.archive);
    if (error != 0) {
      LogError() << L"::DeleteFile(localTempPath) : file : \"" << names.archive << L"\" error! code:"
                 << static_cast<std::uint32_t>(error);
    }
  }
  return result;
}
