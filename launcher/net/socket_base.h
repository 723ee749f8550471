// A client connection as the download client sees it.
#pragma once

#include <cstdint>

class CSocketBase {
 public:
  virtual ~CSocketBase() = default;
  virtual void Close() = 0;
  // Number of bytes sent, or -1.
  virtual int Send(const char* data, int length, unsigned timeoutMs) = 0;
  // Number of bytes received, 0 when the peer closed, -1 on failure or time-out.
  virtual int Recv(char* buffer, int length, unsigned timeoutMs) = 0;
  // host: a name or a dotted IPv4 address in the ANSI code page.
  virtual bool Connect(const char* host, std::uint16_t port, unsigned timeoutMs) = 0;
  virtual bool Create(int family, int type, int protocol) = 0;
};
