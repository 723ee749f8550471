// The HTTP/1.1 download: every exchange opens a new connection through the
// proxy object, sends the fixed request with a byte range and reads the
// reply header; redirects are followed.
#pragma once

#include <cstdint>
#include <string>

#include "download.h"

class CBlockSocket;
class IDownloadProxy;

// Redirects followed within one exchange before it fails.
constexpr std::int32_t kMaxRedirects = 10;

class CImplHttpDownload : public IDownload {
 public:
  CImplHttpDownload();
  ~CImplHttpDownload() override;

  std::int32_t RequestHeader() override;
  std::int32_t Download() override;

  // The download owns the proxy and destroys it.
  void SetProxy(IDownloadProxy* proxy);

  std::wstring BuildRequest();
  // One exchange, redirects included. buffer receives the body bytes that
  // came with the final reply's header; length gives its size and returns
  // their number.
  bool SendRequest(char* buffer, std::int32_t* length);
  // Connection, sending and header reading, with their retries.
  bool SendAndReadHeader(char* buffer, std::int32_t* length, const std::wstring& request, std::wstring* header);
  // Takes one reply header (without its closing empty line).
  bool ParseResponse(const std::wstring& block, bool* redirect);
  // The body loop, from the bytes that came with the header on. It ends,
  // failed, once the body's budget (BodyBudget) is spent.
  std::int32_t ReceiveBody(const char* first, std::int32_t count);

  const std::wstring& referer() const { return m_referer; }

 private:
  void EnsureSocket();
  // Reads from the connection within the receive time-out, cut short where
  // the download would become too slow. The socket's answer (0 when the peer
  // closed, -1 for a failure), or -1 once the download is too slow (the
  // bytes of that read are then not used).
  int Receive(char* buffer, std::int32_t size);
  // Why a request for the body failed: stopped, too slow or not answered.
  std::int32_t BodyRequestFailure() const;
  // Reads the next piece of the body: at most 4096 bytes, never past the
  // expected size or the current reply. 0 when nothing more may be read.
  int ReadBodyPiece(char* buffer);
  // Ends a body that has taken all the bytes its size allows: the error text
  // says so; gives Error_Incomplete.
  std::int32_t BudgetSpent();

  CBlockSocket* m_socket = nullptr;
  IDownloadProxy* m_proxy = nullptr;
  std::wstring m_referer;
  std::int32_t m_redirects = 0;
  const bool m_winsockStarted;
};
