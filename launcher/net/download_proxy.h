// How a download reaches its server: straight, or through an HTTP proxy.
// Both send the absolute address in the request line.
#pragma once

#include <cstdint>
#include <string>

class CSocketBase;
class IDownload;

constexpr int kProxyConnected = 2;
constexpr int kProxyNotConnected = 4;

class IDownloadProxy {
 public:
  virtual ~IDownloadProxy() = default;
  // Connects the created socket; kProxyConnected or kProxyNotConnected.
  virtual int Connect(CSocketBase* socket, IDownload* download) = 0;
  // Appends the request line's target and version.
  virtual void AppendRequestLine(std::wstring& request, IDownload* download);
};

class CHttpProxyNone : public IDownloadProxy {
 public:
  int Connect(CSocketBase* socket, IDownload* download) override;
};

class CHttpGetProxy : public IDownloadProxy {
 public:
  CHttpGetProxy(const std::wstring& host, std::int32_t port);
  int Connect(CSocketBase* socket, IDownload* download) override;

 private:
  std::wstring m_host;  // a name or a dotted IPv4 address
  std::int32_t m_port;
};
