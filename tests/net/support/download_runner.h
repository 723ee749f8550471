// Runs one download the way the launcher's callers do: construct, set the
// proxy, time-outs and retry limits, start, wait for the transfer thread.
#pragma once

#include <cstdint>
#include <string>

#include "container.h"
#include "download_proxy.h"
#include "http_download.h"

struct DownloadSettings {
  std::uint32_t receiveTimeoutMs = 2000;
  std::uint32_t connectTimeoutMs = 2000;
  std::uint32_t sendTimeoutMs = 2000;
  std::uint32_t receiveRetries = 3;
  std::uint32_t connectRetries = 3;
  std::uint32_t sendRetries = 3;
  FreeSpaceQuery freeSpace = nullptr;  // null: the system's answer
  LowSpeedLimit lowSpeed;              // none unless a test sets one
  std::int32_t sizeLimit = 0;          // none unless a test sets one
};

struct DownloadOutcome {
  std::int32_t started = 0;  // what Start returned
  std::int32_t result = 0;   // the last result once the transfer ended
  bool hadThread = false;
  std::wstring errorText;
};

// Takes ownership of proxy (null: a direct connection).
void PrepareDownload(CImplHttpDownload& download, const DownloadSettings& settings,
                     IDownloadProxy* proxy = nullptr);
// Starts a prepared download and waits for its end.
DownloadOutcome FinishDownload(CImplHttpDownload& download, const std::wstring& url, Container* sink);
DownloadOutcome RunDownload(const std::wstring& url, Container* sink, const DownloadSettings& settings = {},
                            IDownloadProxy* proxy = nullptr);

std::wstring LocalUrl(std::uint16_t port, const std::wstring& path);
