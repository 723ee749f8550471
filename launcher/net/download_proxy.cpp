/*
 * Connects a download's socket either to the download's own host and port or to those stored in
 * the proxy object. Both ways share one helper, which checks the address and turns the socket's
 * answer into one of the two result codes.
 */
#include "download_proxy.h"

#include "ansi_text.h"
#include "download.h"
#include "socket_base.h"

namespace {

constexpr std::size_t kMaxHostBytes = 1024;

int ConnectTo(CSocketBase* socket, const std::wstring& host, std::int32_t port, unsigned timeoutMs) {
  const std::string name = ToAnsi(host);
  // The port range is checked before the cast to 16 bits, which would turn 65537 into 1.
  if (!socket || name.empty() || name.size() >= kMaxHostBytes || port <= 0 || port > 65535) {
    return kProxyNotConnected;
  }
  return socket->Connect(name.c_str(), std::uint16_t(port), timeoutMs) ? kProxyConnected : kProxyNotConnected;
}

}  // namespace

void IDownloadProxy::AppendRequestLine(std::wstring& request, IDownload* download) {
  request += download->urlText() + L" HTTP/1.1\r\n";
}

int CHttpProxyNone::Connect(CSocketBase* socket, IDownload* download) {
  return ConnectTo(socket, download->host(), download->port(), download->connectTimeout());
}

CHttpGetProxy::CHttpGetProxy(const std::wstring& host, std::int32_t port) : m_host(host), m_port(port) {}

int CHttpGetProxy::Connect(CSocketBase* socket, IDownload* download) {
  return ConnectTo(socket, m_host, m_port, download->connectTimeout());
}
