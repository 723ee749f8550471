/*
 * Runs an HTTP download in two steps: RequestHeader probes the server and stores a small body at
 * once, Download fetches the body piece by piece. Both go through SendRequest, which rebuilds the
 * request after a redirect, lets SendAndReadHeader connect, send and read the header with retries,
 * and hands that header to ParseResponse. The counts m_received and m_expected tie the parts
 * together: they shape the next Range line, decide whether a reply is usable and end the body
 * loop. When a read breaks, ReceiveBody calls SendRequest again for the rest.
 */
#include "http_download.h"

#include <winsock2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ansi_text.h"
#include "block_socket.h"
#include "container.h"
#include "download_proxy.h"
#include "http_reply.h"
#include "http_request.h"
#include "http_response.h"
#include "winsock_startup.h"

namespace {

constexpr std::int32_t kBlockBytes = 4096;
constexpr DWORD kReadPauseMs = 10;
constexpr std::size_t kMaxErrorTextChars = 1023;

// The bytes of each piece up to its first zero, as wide text.
void AppendHeaderText(std::wstring* header, const char* piece, int length) {
  const void* zero = std::memchr(piece, 0, std::size_t(length));
  if (zero) length = int(static_cast<const char*>(zero) - piece);
  header->append(FromAnsi(std::string(piece, std::size_t(length))));
}

}  // namespace

// Windows Sockets counts start-ups; the destructor gives back only one that
// held, so a failed start-up never takes away another user's.
CImplHttpDownload::CImplHttpDownload() : m_winsockStarted(StartupWinsock()) {}

CImplHttpDownload::~CImplHttpDownload() {
  // The transfer is stopped before the socket and proxy it uses are deleted; the start-up is given
  // back last, once the socket is gone.
  StopTransfer();
  delete m_socket;
  delete m_proxy;
  if (m_winsockStarted) WSACleanup();
}

void CImplHttpDownload::SetProxy(IDownloadProxy* proxy) {
  delete m_proxy;
  m_proxy = proxy;
}

void CImplHttpDownload::EnsureSocket() {
  if (!m_socket) m_socket = new CBlockSocket();
}

// Reads the address, referer and byte counts afresh, so a redirect or a partly stored body shows
// in the next request; a text built earlier would ask for the old address or range.
std::wstring CImplHttpDownload::BuildRequest() {
  std::wstring request = L"GET ";
  if (m_proxy) {
    m_proxy->AppendRequestLine(request, this);
  } else {
    request += urlText() + L" HTTP/1.1\r\n";
  }
  AppendRequestHeaders(request, host(), m_referer, m_received, m_expected);
  return request;
}

bool CImplHttpDownload::SendAndReadHeader(char* buffer, std::int32_t* length, const std::wstring& request,
                                          std::wstring* header) {
  // The failure counts start again with each exchange, so a caller that counts across exchanges
  // has to save its own, as ReceiveBody does.
  m_connectFailures = m_receiveFailures = m_sendFailures = 0;
  const std::string bytes = ToAnsi(request);
  std::vector<char> piece(kBlockBytes);
  for (;;) {
    header->clear();
    if (Stopped()) return false;

    if (!m_socket || !m_proxy) {
      if (CheckRetry(Error_Connect)) continue;
      return false;
    }
    m_socket->Close();
    if (!m_socket->Create(AF_INET, SOCK_STREAM, 0) || m_proxy->Connect(m_socket, this) != kProxyConnected) {
      if (CheckRetry(Error_Connect)) continue;
      return false;
    }

    const bool fits = !bytes.empty() && bytes.size() <= kMaxRequestBytes;
    if (!fits || m_socket->Send(bytes.data(), int(bytes.size()), m_sendTimeout) <= 0) {
      if (CheckRetry(Error_Send)) continue;
      return false;
    }

    std::string received;
    for (;;) {
      const int got = Receive(piece.data(), kBlockBytes);
      if (got <= 0) break;
      AppendHeaderText(header, piece.data(), got);
      // The end may straddle two pieces: look from just before the new bytes.
      const std::size_t from = received.size() < 3 ? 0 : received.size() - 3;
      received.append(piece.data(), std::size_t(got));
      // With 100 bytes held before, the search starts at 97 and finds a "\r\n\r" at 97 to 99 that
      // is completed by a "\n" at 100.
      const std::size_t end = received.find("\r\n\r\n", from);
      if (end != std::string::npos) {
        const std::size_t bodyStart = end + 4;
        // The last piece holds at least one byte of the empty line, so at most 4095 body bytes
        // follow and a 4096-byte buffer takes them all.
        const std::size_t count = std::min(received.size() - bodyStart, std::size_t(*length));
        if (count > 0) std::memcpy(buffer, received.data() + bodyStart, count);
        *length = std::int32_t(count);
        return true;
      }
      if (received.size() > kMaxResponseHeaderBytes) break;
    }
    // Another attempt would meet the same server.
    if (TooSlow()) return false;
    if (CheckRetry(Error_Recv)) continue;
    return false;
  }
}

bool CImplHttpDownload::SendRequest(char* buffer, std::int32_t* length) {
  m_redirects = 0;
  for (;;) {
    const std::wstring request = BuildRequest();
    std::wstring header;
    // Set back to the full buffer size on each pass, because the call below replaces it with the
    // number of body bytes, which a redirect reply may have too.
    std::int32_t count = *length;
    if (!SendAndReadHeader(buffer, &count, request, &header)) {
      if (TooSlow()) return false;  // the error text says why
      std::wstring text = L"request agent error , with req : " + request +
                          L"\nwith socket error : " + std::to_wstring(m_socket ? m_socket->lastError() : 0);
      if (text.size() > kMaxErrorTextChars) text.resize(kMaxErrorTextChars);
      SetErrorText(text);
      return false;
    }
    // The text can also hold the start of the body, so it is cut here. The empty line can be
    // missing although the raw bytes had it, since AppendHeaderText drops what follows a zero byte
    // in a piece.
    const std::size_t end = header.find(L"\r\n\r\n");
    if (end == std::wstring::npos || end == 0) return false;
    bool redirect = false;
    if (!ParseResponse(header.substr(0, end), &redirect)) {
      // A body beyond the size limit has its own error text.
      if (!TooLarge()) {
        SetErrorText(L"parse response error , with request : " + request + L"\nwith response : " + header);
      }
      return false;
    }
    if (!redirect) {
      m_budget.Take(count);
      *length = count;
      return true;
    }
  }
}

bool CImplHttpDownload::ParseResponse(const std::wstring& block, bool* redirect) {
  *redirect = false;
  const ReplyDecision decision = DecideReply(block, urlText(), m_received, m_expected);
  switch (decision.action) {
    case ReplyAction::Fail:
      if (decision.failCode == Error_StatusLine) {
        // The answer is not used: a reply without a status code ends the exchange whatever the
        // retry count allows.
        CheckRetry(Error_StatusLine);
      } else if (decision.failCode != 0) {
        ReportError(decision.failCode);
      }
      return false;
    case ReplyAction::Redirect:
      // The tenth redirect is still followed; the eleventh fails the exchange.
      if (++m_redirects > kMaxRedirects) return false;
      // Taken before ParseUrl moves the download to the target, so the next request names the host
      // that redirected.
      m_referer = host();
      if (!ParseUrl(decision.target)) {
        ReportError(Error_BadUrl);
        return false;
      }
      *redirect = true;
      return true;
    case ReplyAction::Body:
      break;
  }
  // Refused before a byte of it is written or waited for.
  if (RefuseLength(std::max(decision.resourceLength, decision.replyLength))) return false;
  if (decision.restart) {
    // The sink is emptied before the count returns to 0; the other order would leave a count of 0
    // over old bytes when StartOver fails.
    if (!m_sink || !m_sink->StartOver()) return false;
    m_received = 0;
  }
  m_contentLength = decision.resourceLength;
  if (m_expected >= 0) m_expected = decision.expected;
  m_replyRemaining = decision.replyLength;
  return true;
}

std::int32_t CImplHttpDownload::RequestHeader() {
  EnsureSocket();
  char buffer[kBlockBytes];
  std::int32_t count = kBlockBytes;
  const bool answered = SendRequest(buffer, &count);
  m_socket->Close();
  if (!answered) {
    if (TooLarge()) return Error_TooLarge;
    return TooSlow() ? Error_LowSpeed : Error_Request;
  }
  const std::int32_t length = m_contentLength;
  // A resource of 300 bytes that came whole with the header is stored at once. Of 5000 bytes only
  // a part can be in the buffer; that part is dropped and Download asks again.
  if (!m_sink || count < length || m_replyRemaining < length) return Continue_Download;
  std::int32_t failure = Error_Incomplete;
  if (!StoreBody(buffer, length, &failure)) return failure;
  return Success_Download;
}

std::int32_t CImplHttpDownload::Download() {
  EnsureSocket();
  char buffer[kBlockBytes];
  std::int32_t count = kBlockBytes;
  if (!SendRequest(buffer, &count)) return BodyRequestFailure();
  return ReceiveBody(buffer, count);
}

std::int32_t CImplHttpDownload::BodyRequestFailure() const {
  // A stop that cut the request short ends the body like any stop.
  if (Stopped()) return Error_Incomplete;
  if (TooLarge()) return Error_TooLarge;
  return TooSlow() ? Error_LowSpeed : Error_BodyRequest;
}

int CImplHttpDownload::Receive(char* buffer, std::int32_t size) {
  std::uint32_t waitMs = m_receiveTimeout;
  // The limiter may shorten the wait. A closed or failed read is counted too, as 0 bytes, so a
  // silent server also meets the limit.
  if (m_lowSpeed.AllowRead(GetTickCount(), &waitMs)) {
    const int got = m_socket->Recv(buffer, size, waitMs);
    if (m_lowSpeed.Count(got > 0 ? std::uint32_t(got) : 0, GetTickCount())) return got;
  }
  const LowSpeedLimit& limit = m_lowSpeed.limit();
  SetErrorText(L"download too slow , less than " + std::to_wstring(limit.bytes) + L" bytes in " +
               std::to_wstring(limit.periodMs) + L" ms from " + urlText());
  return -1;
}

int CImplHttpDownload::ReadBodyPiece(char* buffer) {
  // With 10000 bytes expected, 8192 received and 1808 left in the reply, this reads at most 1808.
  // A reply used up before the body is complete gives 0, which ReceiveBody handles like a broken
  // read.
  const std::int32_t size = std::min({kBlockBytes, m_expected - m_received, m_replyRemaining});
  if (size <= 0) return 0;
  const int got = Receive(buffer, size);
  m_budget.Take(got);
  return got;
}

std::int32_t CImplHttpDownload::BudgetSpent() {
  SetErrorText(L"download given up , " + std::to_wstring(m_budget.taken()) + L" bytes taken for a body of " +
               std::to_wstring(m_expected.load()) + L" bytes from " + urlText());
  return Error_Incomplete;
}

std::int32_t CImplHttpDownload::ReceiveBody(const char* first, std::int32_t count) {
  if (!m_sink) return Error_Incomplete;
  // The receive failures count the broken reads since the body last got a
  // progress step further (see BodyBudget). Bytes that only repeat what the
  // body had, or take it only a little further, do not clear them; the bytes
  // taken in all are bounded by the body's size.
  m_budget.Begin(m_expected, m_received);
  m_receiveFailures = 0;
  std::int32_t failure = Error_Incomplete;
  if (count > 0 && !StoreBody(first, count, &failure)) return failure;
  const auto noteProgress = [&] {
    if (m_budget.Advance(m_received)) m_receiveFailures = 0;
  };
  noteProgress();
  char buffer[kBlockBytes];
  while (m_received < m_expected) {
    if (m_budget.Exhausted()) return BudgetSpent();
    int got = ReadBodyPiece(buffer);
    while (got <= 0) {
      if (TooSlow() && !Stopped()) return Error_LowSpeed;
      // A broken read: ask for the rest on a new connection.
      if (Stopped() || !CheckRetry(Error_Recv)) return Error_Incomplete;
      // SendRequest sets this count to 0. Without saving it, a server that answers each request
      // and then breaks off would never use up the retries.
      const std::uint32_t failures = m_receiveFailures;
      std::int32_t resumed = kBlockBytes;
      const bool answered = SendRequest(buffer, &resumed);
      m_receiveFailures = failures;
      if (!answered) return BodyRequestFailure();
      if (resumed > 0 && !StoreBody(buffer, resumed, &failure)) return failure;
      if (m_received >= m_expected) return Success_Download;
      noteProgress();
      if (m_budget.Exhausted()) return BudgetSpent();
      got = ReadBodyPiece(buffer);
    }
    if (!StoreBody(buffer, got, &failure)) return failure;
    noteProgress();
    // Also bounds the rate of one download: 4096 bytes per 10 ms at most.
    if (m_stopEvent && WaitForSingleObject(m_stopEvent, kReadPauseMs) == WAIT_OBJECT_0) break;
  }
  // The counts decide, not the way the loop ended: a stop that arrives after the last byte still
  // gives success.
  return m_received >= m_expected ? Success_Download : Error_Incomplete;
}
