#include "single_file_fetch.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "ansi_text.h"
#include "download_proxy.h"
#include "download_result.h"
#include "http_download.h"
#include "logger.h"
#include "markup.h"
#include "memory_container.h"

// Never freed, like the download queue: a worker may still be fetching while
// the process runs its exit handlers.
std::wstring& g_proxyServerIp = *new std::wstring;
std::int32_t g_proxyServerPort = -1;

namespace {

// The shipped limit. The test build (BREVANIX_TEST_LOW_SPEED_TIME) lets a
// test that plays a trickling server through the real launcher shorten its
// time with the environment variable BREVANIX_LOW_SPEED_TIME_MS, so the
// launcher gives up in seconds instead of a minute; the shipped launcher
// reads no such setting.
LowSpeedLimit StartingLowSpeedLimit() {
  LowSpeedLimit limit = {1024, 60000};
#ifdef BREVANIX_TEST_LOW_SPEED_TIME
  wchar_t text[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"BREVANIX_LOW_SPEED_TIME_MS", text, 16);
  if (length > 0 && length < 16) {
    const unsigned long periodMs = wcstoul(text, nullptr, 10);
    if (periodMs > 0) limit.periodMs = static_cast<std::uint32_t>(periodMs);
  }
#endif
  return limit;
}

}  // namespace

LowSpeedLimit g_launcherLowSpeedLimit = StartingLowSpeedLimit();

namespace {

constexpr std::uint32_t kTimeoutMs = 10000;
constexpr std::uint32_t kRetryLimit = 10;

}  // namespace

void ApplyLauncherDownloadSettings(CImplHttpDownload& download) {
  if (g_proxyServerIp.empty()) {
    download.SetProxy(new CHttpProxyNone);
  } else {
    download.SetProxy(new CHttpGetProxy(g_proxyServerIp, g_proxyServerPort));
  }
  download.SetTimeouts(kTimeoutMs, kTimeoutMs, kTimeoutMs);
  download.SetRetryLimits(kRetryLimit, kRetryLimit, kRetryLimit);
  download.SetLowSpeedLimit(g_launcherLowSpeedLimit);
}

namespace {

std::int32_t Fetch(Container* sink, const std::wstring& address, void* stopEvent, std::int32_t sizeLimit) {
  std::wstring url = address;
  for (wchar_t& c : url) {
    if (c == L'\\') c = L'/';
  }
  CImplHttpDownload download;
  ApplyLauncherDownloadSettings(download);
  download.SetSizeLimit(sizeLimit);
  download.Start(url, sink);
  if (download.transferThread()) {
    const HANDLE waits[] = {download.transferThread(), stopEvent};
    if (WaitForMultipleObjects(stopEvent ? 2 : 1, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      download.StopTransfer();
      download.ReportError(Error_Incomplete);
    }
  }
  download.ReleaseContainer();
  if (download.lastResult() == Error_TooLarge) LogError() << download.GetErrorText();
  return download.lastResult();
}

}  // namespace

std::int32_t HttpFetchFile(Container* sink, const std::wstring& address) { return Fetch(sink, address, nullptr, 0); }

std::int32_t HttpFetchFile(Container* sink, const std::wstring& address, void* stopEvent) {
  return Fetch(sink, address, stopEvent, 0);
}

std::int32_t HttpFetchCappedFile(Container* sink, const std::wstring& address, std::int32_t sizeLimit) {
  return Fetch(sink, address, nullptr, sizeLimit);
}

std::wstring DownloadedText(const char* bytes, std::int64_t size) {
  if (!bytes || size <= 0) return std::wstring();
  // What a text editor writes when it saves as UTF-8.
  std::wstring marked;
  if (DecodeUtf8MarkedBytes(bytes, static_cast<std::size_t>(size), &marked)) return marked;
  const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(size));
  const std::size_t length =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : static_cast<std::size_t>(size);
  return FromAnsi(std::string(bytes, length));
}

bool FetchFileToString(const std::wstring& baseAddress, const std::wstring& fileName, std::wstring& text,
                       std::int32_t sizeLimit) {
  const std::wstring address = baseAddress + fileName;
  LogInfo() << L"下载" << fileName << L"地址为:" << address;
  MemoryContainer memory;
  const std::int32_t result = HttpFetchCappedFile(&memory, address, sizeLimit);
  text = DownloadedText(memory.GetData(), memory.GetDataSize());
  if (result != Success_Download) return false;
  LogInfo() << L"Download file succes!---";
  LogInfo() << text;
  LogInfo() << L"---Download file succes!";
  return true;
}
