/*
 * Carries out one run on its own thread: a start delay, the choice of servers, the resource list
 * fetched if absent, a check pass that queues files whose hash differs, then a download and unpack
 * for each queued file. A manual-reset event carries cancellation: the waits between steps look at
 * it and the HTTP fetch is handed it. Installed files are replaced only inside a step admitted by
 * the shared FileReplaceGuard, which shuts this thread out once an update run changes files or the
 * launcher closes.
 */
#include "back_downloader.h"

#include <algorithm>
#include <exception>

#include "download_result.h"
#include "file_container.h"
#include "file_lists.h"
#include "file_replace_guard.h"
#include "hash_list.h"
#include "logger.h"
#include "package_unpack.h"
#include "path_exists.h"
#include "profile_section.h"
#include "relative_path.h"
#include "resource_list.h"
#include "server_files.h"
#include "single_file_fetch.h"
#include "text_compare.h"
#include "update_control.h"
#include "zone_record.h"

namespace {

const wchar_t kLogPrefix[] = L">>>>>>>download background<<<<<<<<< ";
const wchar_t kResourceListPath[] = L"system\\resource.ini";
// Round trips of this many ms or more do not count as an answer.
constexpr std::int32_t kRoundTripLimit = 10000;
constexpr std::uint32_t kProbeLookIntervalMs = 1000;
constexpr std::uint32_t kBetweenFilesMs = 10;
constexpr std::uint16_t kDefaultServerId = 1;

void DeleteIfExists(const std::wstring& path) {
  if (!PathExists(path)) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  DeleteFileW(path.c_str());
}

}  // namespace

// The first '=' ends the key and the first '|' after it ends the path. For "1=ui\a.dds|9F" equals
// is 1 and bar is 10, so the path is the 8 characters from index 2 and the digest is "9F".
std::vector<ResourceDigestLine> ParseResourceDigestLines(const std::wstring& section,
                                                         std::vector<std::wstring>* skipped) {
  std::vector<ResourceDigestLine> lines;
  for (const std::wstring& line : ProfileSectionLines(section)) {
    const std::size_t equals = line.find(L'=');
    const std::size_t bar = equals == std::wstring::npos ? std::wstring::npos : line.find(L'|', equals + 1);
    if (bar == std::wstring::npos || bar == equals + 1) {
      if (skipped) skipped->push_back(line);
      continue;
    }
    lines.push_back({line.substr(equals + 1, bar - equals - 1), line.substr(bar + 1)});
  }
  return lines;
}

BackDownloader::BackDownloader(UpdateControl& control, IBackDownloadServers* servers, const std::wstring& installRoot)
    : m_control(control),
      m_servers(servers),
      m_installRoot(installRoot),
      m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

// The thread must have ended before the handle is closed and the members go, since its waits and
// its fetch still use them.
BackDownloader::~BackDownloader() {
  Stop();
  WaitForEnd();
  if (m_stopEvent) CloseHandle(m_stopEvent);
}

void BackDownloader::Stop() {
  Cancel();
  Orrin::Thread::Stop();
}

void BackDownloader::Cancel() {
  if (m_stopEvent) SetEvent(m_stopEvent);
}

bool BackDownloader::Cancelled() const { return !IsRunning() || WaitForCancel(0); }

// True also when the thread is not running, so the run ends at its next wait after the flag is
// cleared. Without an event the full time is slept and only that flag can end the run.
bool BackDownloader::WaitForCancel(std::uint32_t ms) const {
  if (!IsRunning()) return true;
  if (!m_stopEvent) {
    Sleep(ms);
    return !IsRunning();
  }
  return WaitForSingleObject(m_stopEvent, ms) == WAIT_OBJECT_0 || !IsRunning();
}

void BackDownloader::Run() {
  try {
    DoDownload();
  } catch (const std::exception& error) {
    LogError() << L"exception :" << error.what();
  }
}

std::vector<std::uint16_t> BackDownloader::ChooseServerIds() {
  std::vector<std::uint16_t> ids;
  if (m_servers) ids = m_servers->LastUpdateServerIds();

  // Else the server with the shortest measured round trip. Only real answers
  // count: not measured (-2), unreachable (-1) and slots of no server are
  // passed over, and the probes get a bounded time to answer.
  bool found = !ids.empty() || !m_servers;
  // Each look follows a wait of 1000 ms, so the default 15000 ms allows at most 15 looks. The
  // first look that yields a server ends the search, even if a faster one has yet to answer.
  for (std::uint32_t waited = 0; !found && waited < probeWaitMs; waited += kProbeLookIntervalMs) {
    if (WaitForCancel(kProbeLookIntervalMs)) break;
    std::vector<std::pair<std::int32_t, std::uint16_t>> answered;
    for (std::uint16_t slot = 0; slot < kPingSlotCount; ++slot) {
      const std::int32_t roundTrip = m_servers->PingResult(slot);
      if (roundTrip >= 0 && roundTrip < kRoundTripLimit) answered.emplace_back(roundTrip, slot);
    }
    // Pairs sort by round trip, then by slot: (40,7), (25,9), (40,3) give slots 9, 3, 7. A slot
    // that has no server record gives way to the next one.
    std::sort(answered.begin(), answered.end());
    for (const auto& candidate : answered) {
      if (m_servers->FindUpdateServerIds(candidate.second, ids)) {
        found = true;
        break;
      }
    }
  }
  // Still empty when there is no server source, when the wait was cancelled or ran out, or when
  // the record found has no ids.
  if (ids.empty()) ids.push_back(kDefaultServerId);
  return ids;
}

void BackDownloader::DoDownload() {
  if (WaitForCancel(startDelayMs)) {
    LogInfo() << L">>>>>>>download background quit<<<<<<<<<";
    return;
  }
  LogInfo() << L">>>>>>>download background start<<<<<<<<<";
  m_serverIds = ChooseServerIds();

  const std::wstring resourceList = m_installRoot + kResourceListPath;
  if (!PathExists(resourceList)) {
    const std::wstring folder = m_installRoot + L"system\\";
    if (!PathExists(folder) && !CreateDirectoryW(folder.c_str(), nullptr)) return;
    // The list gives every pack its digest: like the update run, install it
    // only as the installation's digest list names it, where that does.
    const std::wstring listed = ListedFileDigest(m_installRoot + kHashListFileName, kResourceListPath);
    if (!DownloadResource(kResourceListPath, kUpdateBase, listed)) {
      LogInfo() << kLogPrefix << L"err download file : " << kResourceListPath;
      return;
    }
  }

  std::vector<std::wstring> skipped;
  const std::vector<ResourceDigestLine> lines =
      ParseResourceDigestLines(ReadProfileSection(resourceList, kResourceDigestSection), &skipped);
  for (const std::wstring& line : skipped) LogError() << kLogPrefix << L"bad line in resource.ini : " << line;

  // The list is hashed before any listed file is fetched. A cancel here leaves a partly filled
  // queue, but the event stays set, so the download loop stops at its first wait too.
  for (const ResourceDigestLine& line : lines) {
    if (WaitForCancel(kBetweenFilesMs)) break;
    m_checked.fetch_add(1);
    std::wstring target;
    if (!JoinUnderRoot(m_installRoot, line.path, target)) {
      LogError() << L"unsafe path in resource.ini refused: \"" << line.path << L"\"";
      continue;
    }
    const bool present = PathExists(target);
    std::wstring digest;
    if (present) GetFileMd5(target, digest);
    // Hex digits may differ in case, as in "9f" and "9F", for the same digest. Path and digest are
    // pushed together because the download loop pairs them by index.
    if (!present || !EqualIgnoringCase(digest, line.digest)) {
      m_queue.push_back(line.path);
      m_queueDigests.push_back(line.digest);
    }
  }

  for (std::size_t i = 0; i < m_queue.size(); ++i) {
    if (WaitForCancel(kBetweenFilesMs)) break;
    if (!DownloadResource(m_queue[i], kResourceBase, m_queueDigests[i])) {
      LogInfo() << kLogPrefix << L"err download file : " << m_queue[i];
    }
  }
  LogInfo() << L">>>>>>>download background quit<<<<<<<<<";
}

// Returns the HTTP fetch's result code, or -1 when no version could be had and nothing was
// fetched.
std::int32_t BackDownloader::Fetch(const std::wstring& path, Kind kind, std::uint16_t id,
                                   const std::wstring& package) {
  std::wstring base;
  if (kind == kUpdateBase) {
    GetUpdateBaseUrl(id, base);
  } else {
    GetResourceBaseUrl(id, base);
  }
  // Update packages lie in the update servers' lastversionnum folder,
  // resource packages in the resource servers' lastresversionnum folder.
  std::wstring version = kind == kUpdateBase ? m_control.GetLastVersionNum() : m_control.GetLastResVersionNum();
  // Without a known version the server is asked. The call hands back only the update version, so
  // the resource version is read again from m_control.
  if (version.empty()) {
    std::wstring updateVersion;
    if (!FetchCurrentVersion(id, updateVersion, m_control)) return -1;
    version = kind == kUpdateBase ? updateVersion : m_control.GetLastResVersionNum();
  }
  const std::wstring address = base + L"/" + version + L"/" + path;
  FileContainer file(package);
  const std::int32_t result = HttpFetchFile(&file, address, m_stopEvent);
  file.Close();
  return result;
}

bool BackDownloader::DownloadResource(const std::wstring& path, Kind kind, const std::wstring& expectedMd5) {
  std::wstring target;
  if (!JoinUnderRoot(m_installRoot, path, target)) {
    LogError() << L"unsafe path in resource.ini refused: \"" << path << L"\"";
    return false;
  }
  const std::wstring package = target + L".7z";
  // The installed file stays until its replacement is unpacked: the archive
  // tool writes beside it and replaces it only once the package checked out.
  DeleteIfExists(package);

  bool delivered = false;
  for (const std::uint16_t id : m_serverIds) {
    // Ends the loop rather than skipping one entry: with ids 1, 4, 2 only server 1 is tried.
    if (id >= 4) break;
    if (Cancelled()) break;
    const std::int32_t result = Fetch(path, kind, id, package);
    if (result == Success_Download) {
      delivered = true;
      break;
    }
    // A partial package must go before the next server writes under the same name, or its tail
    // could trail a shorter one.
    DeleteIfExists(package);
    if (result >= 0) LogInfo() << kLogPrefix << L"err download code : " << static_cast<std::uint32_t>(result);
  }
  // A cancel that comes after delivery is no longer looked at; from here the guard alone decides
  // whether the unpack may begin.
  if (!delivered || !PathExists(package)) {
    DeleteIfExists(package);
    return false;
  }

  // Once begun, the unpack and the package's deletion finish before the
  // launcher ends; none begins after its closing has begun, nor once an
  // update run has begun to change files.
  ScopedFileReplace replace(m_control.fileReplaces(), FileReplaceGuard::Step::BackgroundUnpack);
  if (!replace.began()) {
    DeleteIfExists(package);
    return false;
  }
  // A read-only installed file must not keep its replacement out.
  if (PathExists(target)) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  bool unpacked = false;
  try {
    DWORD lastError = 0;
    unpacked = UnpackPackageOver(package, target, expectedMd5, unpackWrite, lastError) == kArchiveToolOk;
    if (!unpacked && lastError == kArchiveToolDigestMismatch) {
      LogError() << kLogPrefix << L"unpacked file does not match its listed digest " << expectedMd5
                 << L", not installed : " << path;
    }
  } catch (const std::exception&) {
    LogError() << L"error when uncompress(memDestFile";
  }
  // Reached after success, failure and a caught exception alike, and still inside the guarded
  // step, because replace lives until the return.
  DeleteIfExists(package);
  return unpacked;
}
