// The download of one address into a sink. Start() sends a first request
// (the probe) on the caller's thread; a body that did not come whole with its
// reply is fetched by one transfer thread in ranged pieces, resumed after a
// broken read. The caller waits for the transfer thread, then reads the last
// result (download_result.h).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "body_budget.h"
#include "download_result.h"
#include "http_url.h"
#include "low_speed_guard.h"

class Container;

// Body bytes written into sinks by all downloads together.
extern std::atomic<std::int32_t> g_totalDownloadBytes;

// Bytes free to the caller on the disk of folder; false when unknown.
using FreeSpaceQuery = bool (*)(const std::wstring& folder, std::uint64_t* bytes);

class IDownload {
 public:
  IDownload();
  virtual ~IDownload();
  IDownload(const IDownload&) = delete;
  IDownload& operator=(const IDownload&) = delete;

  // Records the code as last result.
  virtual void ReportError(std::int32_t code);
  // The probe: Continue_Download when the body is still to be transferred.
  virtual std::int32_t RequestHeader() = 0;
  // The body transfer, on the transfer thread.
  virtual std::int32_t Download() = 0;
  // Records the code; for Error_Connect, Error_Recv and Error_Send counts the
  // failure and says whether another attempt is allowed.
  virtual bool CheckRetry(std::int32_t code);

  // Downloads url into sink (which stays the caller's). Returns
  // Success_Download when the body arrived with the probe or the transfer
  // thread started; the final outcome is lastResult() once transferThread()
  // (when there is one) has ended.
  std::int32_t Start(const std::wstring& url, Container* sink);

  // Stops a running transfer: signals the stop event, waits for the transfer
  // thread and closes both. The body loop notices within 10 ms.
  void StopTransfer();
  // Null until Start created the thread.
  HANDLE transferThread() const { return m_transferThread; }
  HANDLE stopEvent() const { return m_stopEvent; }

  void SetTimeouts(std::uint32_t receiveMs, std::uint32_t connectMs, std::uint32_t sendMs);
  // How often a failed receive, connection or send is tried again. In the
  // body, the receive limit counts the broken reads since the body last got
  // a progress step further (BodyBudget).
  void SetRetryLimits(std::uint32_t receive, std::uint32_t connect, std::uint32_t send);
  // Ends the download with Error_LowSpeed once the server sends less than
  // the limit asks; it holds across all requests and retries of the
  // download. None after construction.
  void SetLowSpeedLimit(const LowSpeedLimit& limit) { m_lowSpeedLimit = limit; }
  // The largest body the download takes (0: no limit, as after
  // construction). A reply that declares a larger one ends the download at
  // once with Error_TooLarge, before any of its body is written, and no
  // write ever takes the sink past the limit.
  void SetSizeLimit(std::int32_t bytes) { m_sizeLimit = bytes; }
  // Where the free-space check asks (tests replace the system's answer).
  void SetFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpaceQuery = query; }

  // Progress, readable from any thread while the transfer runs.
  float GetProgress() const;
  // Bytes per millisecond since the body began.
  std::uint32_t GetSpeed() const;
  std::int32_t GetTotalSize() const;
  std::int32_t GetReceivedSize() const;

  std::int32_t lastResult() const { return m_lastResult; }
  std::wstring GetErrorText() const { return m_errorText; }
  void SetErrorText(const std::wstring& text) { m_errorText = text; }
  // The caller is done with its sink; it keeps, closes and frees it.
  void ReleaseContainer() { m_sink = nullptr; }

  const std::wstring& urlText() const { return m_url.text; }
  const std::wstring& host() const { return m_url.host; }
  std::uint16_t port() const { return m_url.port; }
  std::uint32_t connectTimeout() const { return m_connectTimeout; }

 protected:
  // Takes the address as the download's URL record; false when it does not parse.
  bool OpenUrl(const std::wstring& url);
  bool ParseUrl(const std::wstring& url);
  bool Stopped() const;
  bool TooSlow() const { return m_lowSpeed.tooSlow(); }
  bool TooLarge() const { return m_tooLarge; }
  // True, with the error text set, when a body of `length` bytes is beyond
  // the size limit.
  bool RefuseLength(std::int64_t length);
  // Writes body bytes into the sink, never past the expected size or the
  // current reply's length, and counts them. On a failed write gives the
  // result: Error_DiskSpace for a full disk, else Error_Incomplete.
  bool StoreBody(const char* data, std::int32_t count, std::int32_t* failure);

  Container* m_sink = nullptr;
  HANDLE m_stopEvent = nullptr;
  HANDLE m_transferThread = nullptr;
  std::uint32_t m_receiveTimeout = 0;
  std::uint32_t m_connectTimeout = 0;
  std::uint32_t m_sendTimeout = 0;
  std::uint32_t m_receiveRetryLimit = 0;
  std::uint32_t m_connectRetryLimit = 0;
  std::uint32_t m_sendRetryLimit = 0;
  LowSpeedLimit m_lowSpeedLimit;
  // Runs from Start on: the probe's reads and then the transfer thread's.
  LowSpeedGuard m_lowSpeed;
  // Bounds the attempts and bytes of a body that keeps breaking off.
  BodyBudget m_budget;
  std::int32_t m_sizeLimit = 0;
  bool m_tooLarge = false;
  UrlParts m_url;
  std::atomic<std::uint32_t> m_startTick{0};
  std::atomic<std::int32_t> m_received{0};
  std::atomic<std::int32_t> m_expected{-1};
  // Length of the whole resource as the last 2xx reply gave it.
  std::atomic<std::int32_t> m_contentLength{0};
  // Body bytes of the current reply not yet taken.
  std::int32_t m_replyRemaining = 0;
  std::uint32_t m_connectFailures = 0;
  std::uint32_t m_receiveFailures = 0;
  std::uint32_t m_sendFailures = 0;
  std::int32_t m_lastResult = 0;
  std::wstring m_errorText;
  FreeSpaceQuery m_freeSpaceQuery;

 private:
  static DWORD WINAPI TransferThreadProc(LPVOID download);
  void RunTransfer();
};
