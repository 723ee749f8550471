/*
 * Runs the parts of a download that do not depend on the protocol. Start resets the counters, runs
 * the derived class's RequestHeader on the caller's thread and, if a body is still due, checks
 * disk space and creates the thread that runs Download. Body bytes go through StoreBody into the
 * sink. The progress counters are atomic and can be read meanwhile; the last result and error text
 * are plain members, to be read once the thread has ended.
 */
#include "download.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "container.h"

std::atomic<std::int32_t> g_totalDownloadBytes{0};

namespace {

// The running program's folder with a trailing "\".
std::wstring GetModuleDirectory() {
  std::vector<wchar_t> path(8192);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
  std::wstring folder(path.data(), length);
  // Without a backslash npos + 1 wraps to 0, so the folder comes out empty.
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

bool QuerySystemFreeSpace(const std::wstring& folder, std::uint64_t* bytes) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

IDownload::IDownload() : m_freeSpaceQuery(QuerySystemFreeSpace) {}

IDownload::~IDownload() { StopTransfer(); }

void IDownload::StopTransfer() {
  // Signalled before the wait, which would otherwise last until the transfer ended by itself. The
  // event is closed only after the thread is gone, since Stopped polls it.
  if (m_stopEvent) SetEvent(m_stopEvent);
  if (m_transferThread) {
    WaitForSingleObject(m_transferThread, INFINITE);
    CloseHandle(m_transferThread);
    m_transferThread = nullptr;
  }
  if (m_stopEvent) CloseHandle(m_stopEvent);
  m_stopEvent = nullptr;
}

void IDownload::ReportError(std::int32_t code) { m_lastResult = code; }

bool IDownload::CheckRetry(std::int32_t code) {
  m_lastResult = code;
  switch (code) {
    case Error_Connect:
      // A limit of 3 allows three retries: the fourth failure returns false.
      return ++m_connectFailures <= m_connectRetryLimit;
    case Error_Recv:
      return ++m_receiveFailures <= m_receiveRetryLimit;
    case Error_Send:
      return ++m_sendFailures <= m_sendRetryLimit;
    default:
      // Other codes are only recorded, so callers that just want to store a result ignore the
      // return value.
      return true;
  }
}

void IDownload::SetTimeouts(std::uint32_t receiveMs, std::uint32_t connectMs, std::uint32_t sendMs) {
  m_receiveTimeout = receiveMs;
  m_connectTimeout = connectMs;
  m_sendTimeout = sendMs;
}

void IDownload::SetRetryLimits(std::uint32_t receive, std::uint32_t connect, std::uint32_t send) {
  m_receiveRetryLimit = receive;
  m_connectRetryLimit = connect;
  m_sendRetryLimit = send;
}

bool IDownload::ParseUrl(const std::wstring& url) {
  UrlParts parts;
  // The leading :: picks the free function instead of this method. m_url changes only when parsing
  // succeeds.
  if (!::ParseUrl(url, &parts)) return false;
  m_url = parts;
  return true;
}

bool IDownload::OpenUrl(const std::wstring& url) { return ParseUrl(url); }

bool IDownload::Stopped() const { return m_stopEvent && WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0; }

std::int32_t IDownload::Start(const std::wstring& url, Container* sink) {
  m_received = 0;
  m_expected = -1;
  m_contentLength = 0;
  m_startTick = 0;
  m_connectFailures = m_receiveFailures = m_sendFailures = 0;
  m_lowSpeed.Begin(m_lowSpeedLimit, GetTickCount());
  m_budget.Reset();
  m_tooLarge = false;
  m_sink = sink;
  // Manual reset, so a check in Stopped does not use up the signal.
  if (!m_stopEvent) m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // An event kept from an earlier Start may still be signalled and would stop this download at
  // once.
  if (m_stopEvent) ResetEvent(m_stopEvent);

  const std::int32_t probe = OpenUrl(EscapeUrl(url)) ? RequestHeader() : Error_BadUrl;
  if (probe != Continue_Download) {
    ReportError(probe);
    // A body that came whole with the probe is a success, though lastResult keeps the probe's own
    // code. Other failures except a full disk are returned as Error_Request.
    if (m_contentLength > 0 && m_received >= m_contentLength) return Success_Download;
    return probe == Error_DiskSpace ? Error_DiskSpace : Error_Request;
  }

  std::uint64_t available = 0;
  // When the free space cannot be found out, the download goes ahead.
  if (m_freeSpaceQuery(GetModuleDirectory(), &available) &&
      available < std::uint64_t(std::int64_t(m_contentLength))) {
    CheckRetry(Error_DiskSpace);
    return Error_DiskSpace;
  }
  // The thread works on this object, which must therefore outlive it.
  m_transferThread = CreateThread(nullptr, 0, TransferThreadProc, this, 0, nullptr);
  if (!m_transferThread) {
    const DWORD error = GetLastError();
    CheckRetry(Error_CreateThread);
    m_errorText = L"create download thread failed , sys error : " + std::to_wstring(error);
    return Error_CreateThread;
  }
  return Success_Download;
}

DWORD WINAPI IDownload::TransferThreadProc(LPVOID download) {
  static_cast<IDownload*>(download)->RunTransfer();
  return 1;
}

void IDownload::RunTransfer() {
  m_received = 0;
  // Fixed before Download runs, because StoreBody and the progress getters measure against it.
  m_expected = m_contentLength.load();
  m_startTick = GetTickCount();
  if (m_sink) m_sink->SetPosition(0);
  CheckRetry(Download());
}

bool IDownload::RefuseLength(std::int64_t length) {
  // The length is 64 bits wide so that received bytes plus a new block cannot overflow.
  if (m_sizeLimit <= 0 || length <= m_sizeLimit) return false;
  m_tooLarge = true;
  m_errorText = L"download refused , " + std::to_wstring(length) + L" bytes are more than the " +
                std::to_wstring(m_sizeLimit) + L" bytes allowed for " + m_url.text;
  return true;
}

bool IDownload::StoreBody(const char* data, std::int32_t count, std::int32_t* failure) {
  // With 4096 bytes offered, 3000 left in the reply and 9000 of 10000 received, only 1000 are
  // written.
  std::int32_t room = std::min(count, m_replyRemaining);
  if (m_expected >= 0) room = std::min(room, m_expected - m_received);
  // Surplus bytes are dropped without counting as a failure.
  if (room <= 0) return true;
  if (RefuseLength(std::int64_t(m_received) + room)) {
    *failure = Error_TooLarge;
    return false;
  }
  if (!m_sink || !m_sink->Write(data, room)) {
    // Read right after the write, before building the error text can change it.
    const DWORD error = m_sink ? GetLastError() : ERROR_INVALID_HANDLE;
    *failure = IsDiskFull(error) ? Error_DiskSpace : Error_Incomplete;
    m_errorText = L"write to container failed , sys error : " + std::to_wstring(error);
    return false;
  }
  // Counted only after a complete write, so the totals never include a failed block.
  m_replyRemaining -= room;
  m_received += room;
  g_totalDownloadBytes += room;
  return true;
}

float IDownload::GetProgress() const {
  // Copied once, so the check and the division use the same value even if the transfer thread
  // changes it.
  const std::int32_t expected = m_expected;
  if (m_contentLength <= 0 || expected <= 0) return 0.0f;
  return float(m_received) / float(expected);
}

std::uint32_t IDownload::GetSpeed() const {
  const std::int32_t expected = m_expected;
  const std::uint32_t start = m_startTick;
  const std::uint32_t now = GetTickCount();
  // Also prevents division by zero within the first tick; 3000000 bytes in 1500 ms give 2000.
  if (m_contentLength <= 0 || expected <= 0 || now <= start) return 0;
  return std::uint32_t(m_received.load()) / (now - start);
}

std::int32_t IDownload::GetTotalSize() const {
  const std::int32_t expected = m_expected;
  return m_contentLength > 0 && expected > 0 ? expected : 0;
}

std::int32_t IDownload::GetReceivedSize() const {
  // Reports 0 until both lengths are known, in line with GetTotalSize.
  return m_contentLength > 0 && m_expected > 0 ? m_received.load() : 0;
}
