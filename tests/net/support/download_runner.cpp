/*
 * Runs a download to its end on behalf of a test: the settings go in before Start, the caller then
 * blocks until the transfer thread has ended, and only after that is the outcome read.
 */
#include "download_runner.h"

void PrepareDownload(CImplHttpDownload& download, const DownloadSettings& settings, IDownloadProxy* proxy) {
  // The download always gets a proxy object; null is replaced by one for a direct connection.
  download.SetProxy(proxy ? proxy : new CHttpProxyNone());
  download.SetTimeouts(settings.receiveTimeoutMs, settings.connectTimeoutMs, settings.sendTimeoutMs);
  download.SetRetryLimits(settings.receiveRetries, settings.connectRetries, settings.sendRetries);
  if (settings.freeSpace) download.SetFreeSpaceQuery(settings.freeSpace);
  download.SetLowSpeedLimit(settings.lowSpeed);
  download.SetSizeLimit(settings.sizeLimit);
}

DownloadOutcome FinishDownload(CImplHttpDownload& download, const std::wstring& url, Container* sink) {
  DownloadOutcome outcome;
  outcome.started = download.Start(url, sink);
  // Without a thread there is nothing to wait for, and hadThread stays false.
  if (download.transferThread()) {
    outcome.hadThread = true;
    WaitForSingleObject(download.transferThread(), INFINITE);
  }
  // Comes after the wait, when the transfer thread can no longer be using the sink.
  download.ReleaseContainer();
  outcome.result = download.lastResult();
  outcome.errorText = download.GetErrorText();
  return outcome;
}

DownloadOutcome RunDownload(const std::wstring& url, Container* sink, const DownloadSettings& settings,
                            IDownloadProxy* proxy) {
  CImplHttpDownload download;
  PrepareDownload(download, settings, proxy);
  return FinishDownload(download, url, sink);
}

std::wstring LocalUrl(std::uint16_t port, const std::wstring& path) {
  return L"http://127.0.0.1:" + std::to_wstring(port) + path;
}
