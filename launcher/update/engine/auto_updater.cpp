#include "auto_updater.h"

#include <algorithm>
#include <exception>

#include "download.h"
#include "file_container.h"
#include "file_lists.h"
#include "file_replace_guard.h"
#include "hash_list.h"
#include "logger.h"
#include "path_exists.h"
#include "profile_section.h"
#include "relative_path.h"
#include "resource_list.h"
#include "server_file_caps.h"
#include "server_files.h"
#include "sha1.h"
#include "single_file_fetch.h"
#include "text_compare.h"
#include "update_control.h"
#include "update_run_host.h"
#include "whole_file_replace.h"

std::wstring g_gameClientId = L"6D3A1F52-8C47-4E0B-9B21-5F0E7C94A3D8";

std::wstring GameClientMappingName() { return L"QVR-Online CLIENT{{" + g_gameClientId + L"}}"; }

namespace {

// A launcher file cut halfway could not start again: the installed one is
// replaced only once the new one is whole beside it.
bool CopyOverInstalledFile(const wchar_t* source, const wchar_t* target) { return CopyFileInOneMove(source, target); }

}  // namespace

LauncherFileCopy g_launcherFileCopy = &CopyOverInstalledFile;

bool IsLauncherFile(const std::wstring& path) {
  return path.find(L"Brevanix.exe") != std::wstring::npos || path.find(L"Brevanix.dll") != std::wstring::npos;
}

namespace {

const wchar_t kUpdateFolder[] = L"update\\";
const wchar_t kBackupFolder[] = L"backup\\";
const wchar_t kCreateFolderError[] = L"AutoUpdater::GetFileHashinfo download error: failed create folder !";

bool EnsureFolder(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return CreateDirectoryW(folder.c_str(), nullptr) != 0;
}

std::wstring FileSha1(const std::wstring& path) {
  CSHA1 sha1;
  sha1.HashFile(path.c_str());  // a missing file gives the digest of empty input
  sha1.Final();
  wchar_t digest[41] = {};
  sha1.GetHexDigest(digest);
  return digest;
}

}  // namespace

AutoUpdater::AutoUpdater(UpdateControl& control, const std::vector<std::uint16_t>& serverIds,
                         const std::wstring& installRoot)
    : m_control(control), m_serverIds(serverIds), m_installRoot(installRoot) {
  InitializeCriticalSection(&m_lock);
}

AutoUpdater::~AutoUpdater() {
  // The thread uses the members below until it ends.
  WaitForEnd();
  DeleteCriticalSection(&m_lock);
}

void AutoUpdater::Run() {
  try {
    if (!DoUpdate()) LogError() << L"update error";
  } catch (const std::exception& error) {
    LogError() << L"exception :" << error.what();
  }
  LogInfo() << L"download thread tun return";
}

bool AutoUpdater::DoUpdate() {
  // A cancelled background download may still be unpacking a file: two
  // writers on one installation could put an older file over a newer one.
  if (!m_control.WaitForBackDownloaderEnd(backDownloadEndWaitMs)) {
    LogError() << L"download background still running after " << backDownloadEndWaitMs << L" ms, update goes on";
  }
  // One that outlasted the wait unpacks nothing more, and its unpack under
  // way (if any) ends before this run changes a file.
  m_control.fileReplaces().ShutBackgroundUnpacks();
  const std::wstring mappingName = GameClientMappingName();
  HANDLE clientMapping = OpenFileMappingW(FILE_MAP_READ, FALSE, mappingName.c_str());
  if (clientMapping) {
    m_control.StopUpdate(kStatusGameClientRunning);
    CloseHandle(clientMapping);
    return true;
  }
  m_control.SetStatus(kStatusChecking);

  if (!EnsureFolder(m_installRoot)) {
    LogError() << kCreateFolderError;
    m_control.SetStatus(kStatusFailed);
    return false;
  }
  m_hashListPath = m_installRoot + kHashListFileName;

  if (!SelectUpdateServer() || !GetFileHashinfo()) return DoUpdateFallBack();

  m_selfUpdate.store(false);
  g_finishedFileCount.store(0);
  ResetDownloadQueue();
  CompareHashList();
  m_listedDigests = ProfileSectionIndex(m_hashListPath, kHashListSection);
  // A list that names a file outside the installation cannot be trusted for
  // any of its files: the run ends before it fetches anything.
  if (!m_rejectedUpdateFiles.empty()) {
    m_control.SetStatus(kStatusFailed);
    return false;
  }

  // Files that an unpack or a self-replacement killed halfway left behind.
  // Nothing of this launcher writes there now: background unpacks are shut
  // out and no worker runs yet.
  RemoveUnpackLeftovers(m_updateFiles, false);

  // The resource list decides what pass 2 fetches, so it comes first. Once
  // installed it is not fetched again in pass 1.
  const auto resourceList = std::find_if(m_updateFiles.begin(), m_updateFiles.end(), [](const std::wstring& path) {
    return path.find(L"UpgradeResList.ini") != std::wstring::npos;
  });
  if (resourceList != m_updateFiles.end()) {
    const PackageResult result = DownloadAndExtract(*resourceList);
    if (result == PackageResult::DiskFull) {
      m_control.SetStatus(kStatusDiskFull);
      return false;
    }
    // Pass 1 would ask the same servers again.
    if (result == PackageResult::TooSlow) {
      m_control.SetStatus(kStatusDownloadTimedOut);
      return false;
    }
    if (result == PackageResult::Installed) m_updateFiles.erase(resourceList);
  }
  CompareResourceList();

  if (m_updateFiles.empty() && m_resourceFiles.empty() && m_rejectedResourceFiles.empty()) {
    m_control.SetStatus(kStatusSucceeded);
    return true;
  }

  m_control.SetStatus(kStatusUpdating);
  m_control.SetStartTick(GetTickCount());
  g_totalDownloadBytes.store(0);
  m_resourcePass.store(false);
  m_failureStatus.store(kStatusFailed);
  if (!RunDownloadPass() || g_downloadFailed.load()) {
    m_control.SetStatus(m_failureStatus.load());
    return false;
  }

  if (m_selfUpdate.load()) {
    FileReplaceGuard& replaces = m_control.fileReplaces();
    bool replaced = false;
    {
      // The launcher's closing waits for the copy whatever it takes: a
      // launcher file cut halfway could not start again.
      ScopedFileReplace replace(replaces, FileReplaceGuard::Step::SelfReplace);
      if (!replace.began()) {
        LogInfo() << L"launcher closing, new launcher not put in place";
        m_control.SetStatus(kStatusFailed);
        return false;
      }
      replaced = ReplaceLauncherFiles();
    }
    // The player closed the launcher meanwhile: the new one is in place for
    // the next start, and no window comes back up.
    if (replaced && replaces.closing()) {
      LogInfo() << L"launcher closing, outer launcher not restarted";
      return true;
    }
    if (replaced) {
      IUpdateRunHost* host = m_control.runHost();
      if (host) {
        host->RestartOuterLauncher();
        return true;  // only a host that does not end the process comes back
      }
      LogError() << L"no launcher to restart";
    }
    m_control.SetStatus(kStatusFailed);
    return false;
  }

  // Pass 1 may have brought new resource digest lists: they describe the
  // resources this pass installs.
  m_resourceDigests = ProfileSectionIndex(m_installRoot + kResourceDigestsName, kResourceDigestSection);
  m_fullPathDigests = ProfileSectionIndex(m_installRoot + kFullPathDigestsName, kResourceDigestSection);
  RemoveUnpackLeftovers(m_resourceFiles, true);
  m_resourcePass.store(true);
  m_failureStatus.store(0);
  const bool started = RunDownloadPass();
  const bool resourcesFailed = !started || g_downloadFailed.load() || !m_rejectedResourceFiles.empty();
  m_control.SetStatus(m_failureStatus.load() == kStatusDiskFull ? kStatusDiskFull : kStatusSucceeded);
  return !resourcesFailed;
}

void AutoUpdater::NoteFetchResult(std::int32_t result) {
  if (result != Error_LowSpeed) return;
  LogError() << L"download too slow !code : " << result;
  m_fetchTooSlow = true;
}

bool AutoUpdater::DoUpdateFallBack() {
  // A server that sent too slowly is a download that timed out, not a
  // version that is closed.
  const std::int32_t refusal = m_fetchTooSlow ? kStatusDownloadTimedOut : kStatusVersionNotOpen;
  if (!PathExists(m_hashListPath)) {
    m_control.StopUpdate(refusal);
    return false;
  }
  CompareHashList();
  const bool gameFileDiffers =
      !m_rejectedUpdateFiles.empty() ||
      std::any_of(m_updateFiles.begin(), m_updateFiles.end(), [](const std::wstring& p) { return !IsLauncherFile(p); });
  if (gameFileDiffers) {
    m_control.StopUpdate(refusal);
    return false;
  }
  IUpdateRunHost* host = m_control.runHost();
  if (!host) {
    LogError() << L"no window to ask whether to go on without an update";
    m_control.SetStatus(kStatusFailed);
    return false;
  }
  if (host->AskContinueAnyway(kUpdateStatusText[kStatusContinueAnyway])) {
    m_control.SetStatus(kStatusSucceeded);
    return true;
  }
  RefuseAndEndProcess();
  return false;
}

void AutoUpdater::RefuseAndEndProcess() {
  // Holding the controller mutex keeps the UI thread out of the guarded
  // sections (zone list, game start) while the process ends.
  WaitForSingleObject(m_control.mutex(), INFINITE);
  IUpdateRunHost* host = m_control.runHost();
  host->KillStatusTimer();
  host->EndProcess();
  // Only a host that does not end the process comes back.
  ReleaseMutex(m_control.mutex());
}

bool AutoUpdater::ReplaceLauncherFiles() {
  bool allCopied = true;
  for (const std::wstring& entry : m_updateFiles) {
    if (!IsLauncherFile(entry)) continue;
    std::wstring source;
    std::wstring target;
    DWORD error = 0;
    if (!JoinUnderRoot(m_installRoot, kBackupFolder + entry, source) || !JoinUnderRoot(m_installRoot, entry, target)) {
      error = ERROR_BAD_PATHNAME;
    } else if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
      error = GetLastError();  // 2 or 3, or why the file could not be looked at
    } else {
      // The unpacked file runs as the launcher: it must be the one the
      // verified digest list names.
      const std::wstring expected = ReadProfileValue(m_hashListPath, kHashListSection, entry);
      std::wstring actual;
      GetFileMd5(source, actual);
      if (!expected.empty() && !EqualIgnoringCase(expected, actual)) {
        error = ERROR_INVALID_DATA;
      } else {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
        if (!g_launcherFileCopy(source.c_str(), target.c_str())) error = GetLastError();
      }
    }
    if (error != 0) {
      LogError() << L"backup file copy error !!!     " << static_cast<std::uint32_t>(error);
      allCopied = false;
    }
  }
  return allCopied;
}

bool AutoUpdater::SelectUpdateServer() {
  for (std::size_t i = 0; i < m_serverIds.size(); ++i) {
    std::wstring version;
    std::int32_t result = 0;
    if (FetchCurrentVersion(m_serverIds[i], version, m_control, &result)) {
      std::swap(m_serverIds[0], m_serverIds[i]);
      return true;
    }
    NoteFetchResult(result);
  }
  return false;
}

bool AutoUpdater::GetFileHashinfo() {
  const std::wstring updateFolder = m_installRoot + kUpdateFolder;
  if (!EnsureFolder(updateFolder)) {
    LogError() << kCreateFolderError;
    return false;
  }
  const std::wstring expected = m_control.GetHashFileHash();
  if (EqualIgnoringCase(FileSha1(m_hashListPath), expected)) return true;

  const std::wstring fresh = updateFolder + kHashListFileName;
  if (PathExists(fresh)) {
    SetFileAttributesW(fresh.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    if (!DeleteFileW(fresh.c_str())) {
      LogError() << L"error delete old hashfile. code   " << static_cast<std::uint32_t>(GetLastError());
      return false;
    }
  }
  bool delivered = false;
  const std::wstring version = m_control.GetLastVersionNum();
  for (const std::uint16_t id : m_serverIds) {
    std::wstring base;
    if (!GetUpdateBaseUrl(id, base)) continue;
    m_versionFolderAddress = base + L"\\" + version;
    const std::wstring address = m_versionFolderAddress + L"\\" + kHashListFileName;
    LogInfo() << L"下载hashfile地址为:" << address;
    std::int32_t result;
    {
      FileContainer file(fresh);
      result = HttpFetchCappedFile(&file, address, kDigestListCap);
      file.Close();
    }
    if (result != Success_Download) {
      LogError() << L"DownloadPackage hashfile error!";
      NoteFetchResult(result);
      DeleteFileW(fresh.c_str());
      continue;
    }
    // A list that does not match the version file is not this version's:
    // installing against it would "repair" good files or keep bad ones.
    if (!EqualIgnoringCase(FileSha1(fresh), expected)) {
      LogError() << L"DownloadPackage hashfile error! digest differs from the version file";
      DeleteFileW(fresh.c_str());
      continue;
    }
    delivered = true;
    break;
  }
  if (!delivered) return false;
  SetFileAttributesW(m_hashListPath.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  return CopyFileW(fresh.c_str(), m_hashListPath.c_str(), FALSE) != 0;
}

void AutoUpdater::CompareHashList() {
  UniquePathList found;
  for (const std::wstring& path : m_updateFiles) found.Append(path);
  ::CompareHashList(m_installRoot, m_hashListPath, found, m_rejectedUpdateFiles);
  m_updateFiles = found.paths();
}

void AutoUpdater::CompareResourceList() {
  UniquePathList found;
  for (const std::wstring& path : m_resourceFiles) found.Append(path);
  ::CompareResourceList(m_installRoot, found, m_rejectedResourceFiles);
  m_resourceFiles = found.paths();
}

float AutoUpdater::GetCurrentFileProgress() {
  float value = 1.0f;
  EnterCriticalSection(&m_lock);
  for (IDownload* download : m_activeDownloads) {
    if (download) {
      const std::int32_t total = download->GetTotalSize();
      value = total > 0 ? static_cast<float>(download->GetReceivedSize()) / static_cast<float>(total) : 0.0f;
      break;
    }
    if (QueuedPathsLeft()) break;
  }
  LeaveCriticalSection(&m_lock);
  return std::min(value, 1.0f);
}

float AutoUpdater::GetTotalProgress() {
  const std::size_t count = m_updateFiles.size() + m_resourceFiles.size();
  EnterCriticalSection(&m_lock);
  if (count > 0) {
    const float step = 1.0f / static_cast<float>(count);
    float value = static_cast<float>(g_finishedFileCount.load()) * step;
    if (value < 1.0f) {
      for (IDownload* download : m_activeDownloads) {
        if (download) value += step * download->GetProgress();
      }
    }
    m_progressMark = std::min(std::max(m_progressMark, value), 1.0f);
  }
  const float mark = m_progressMark;
  LeaveCriticalSection(&m_lock);
  return mark;
}
