// The background downloader (the -backdownload switch): while the player looks
// at the window it fetches every file of system\Resource.ini that is missing
// or whose MD5 differs from the list, each as a 7z package that it unpacks
// over its file. Starting an update or closing the window cancels it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "thread.h"

class UpdateControl;

// What the background downloader asks the window side when it picks its
// update servers: the ids of the server the player used last, the probes'
// round trips and the server tree's records. The main window implements it.
class IBackDownloadServers {
 public:
  virtual ~IBackDownloadServers() = default;
  // The update-server ids of the last used server; empty when there is none.
  virtual std::vector<std::uint16_t> LastUpdateServerIds() = 0;
  // The round trip in ms of a probe slot (0 to 99): -2 not measured yet, -1
  // unreachable.
  virtual std::int32_t PingResult(std::uint16_t slot) = 0;
  // The update-server ids of the tree's record with this list number; false
  // when no server has it.
  virtual bool FindUpdateServerIds(std::uint16_t listNumber, std::vector<std::uint16_t>& ids) = 0;
};

// One line of system\Resource.ini's section "Resources": key=path|digest.
struct ResourceDigestLine {
  std::wstring path;
  std::wstring digest;
};

// The lines of the section as the profile functions give it (each line ends
// with a zero character). A line that is not "key=path|digest" with a path is
// left out and given in `skipped`, so it cannot shift paths and digests.
std::vector<ResourceDigestLine> ParseResourceDigestLines(const std::wstring& section,
                                                         std::vector<std::wstring>* skipped);

class BackDownloader : public Orrin::Thread {
 public:
  // Which bases a file comes from.
  enum Kind { kUpdateBase = 0, kResourceBase = 1 };

  // `servers` may be none (then only the default server is used);
  // `installRoot` ends in "\".
  BackDownloader(UpdateControl& control, IBackDownloadServers* servers, const std::wstring& installRoot);
  ~BackDownloader() override;

  // Cancel, then the running flag cleared.
  void Stop() override;
  void Run() override;
  // Ends the run before its next file and stops a download in progress.
  // Never lost: the stop event exists from construction on and is not reset.
  void Cancel();

  void DoDownload();
  // Fetches one file's package from the bases of `kind` and unpacks it over
  // the file, which stays as it was until its replacement is unpacked. With
  // `expectedMd5` (the list's digest), a file of another MD5 is not installed
  // and its package is deleted. True when the file was unpacked.
  bool DownloadResource(const std::wstring& path, Kind kind, const std::wstring& expectedMd5 = std::wstring());
  // The update servers to use: the last used server's, else the best
  // measured server's, else id 1.
  std::vector<std::uint16_t> ChooseServerIds();

  void SetServerIds(const std::vector<std::uint16_t>& ids) { m_serverIds = ids; }
  const std::vector<std::uint16_t>& serverIds() const { return m_serverIds; }
  const std::vector<std::wstring>& queue() const { return m_queue; }
  // Files looked at by the check pass so far.
  std::int32_t checkedCount() const { return m_checked.load(); }
  bool Cancelled() const;

  // Waits of the run, in ms: before it begins, and at most for round trips.
  std::uint32_t startDelayMs = 5000;
  std::uint32_t probeWaitMs = 15000;
  // Where the unpacked bytes are written; none: the file itself. Tests hold
  // an unpack here.
  ArchiveWriteFn unpackWrite = nullptr;

 private:
  // Waits up to `ms` for a cancel; true when cancelled.
  bool WaitForCancel(std::uint32_t ms) const;
  std::int32_t Fetch(const std::wstring& path, Kind kind, std::uint16_t id, const std::wstring& package);

  UpdateControl& m_control;
  IBackDownloadServers* m_servers;
  const std::wstring m_installRoot;
  std::vector<std::wstring> m_queue;
  // The listed digest of each queued path, in the same order.
  std::vector<std::wstring> m_queueDigests;
  std::vector<std::uint16_t> m_serverIds;
  HANDLE m_stopEvent;
  std::atomic<std::int32_t> m_checked{0};
};
