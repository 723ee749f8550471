// The agent's one TCP connection to the share server: blocking socket,
// bounded connect, receives with a time-out on the monotonic clock.
#pragma once

#include <winsock2.h>

#include <cstdint>

class CTcpLink {
 public:
  static constexpr std::int32_t kDefaultTimeoutSeconds = 3;

  CTcpLink();
  ~CTcpLink();
  CTcpLink(const CTcpLink&) = delete;
  CTcpLink& operator=(const CTcpLink&) = delete;

  // `address` in network byte order. Waits at most `timeoutMs` for the
  // connection. 0 connected, -1 address or port 0, -3 failed.
  int Connect(std::uint32_t address, std::uint16_t port, std::int64_t timeoutMs);
  // 0 all sent, -1 no data or socket, -2 would block, -3 failed (link closed).
  int SendAll(const void* data, int length);
  // Bytes received (fewer than `size` when the time-out ran out), -1 bad
  // arguments or failed wait, -2 connection closed or failed (link closed).
  int ReceiveExact(void* buffer, int size);
  void Close();

  bool IsConnected() const { return m_connected; }
  void SetTimeout(std::int32_t seconds) { m_timeoutSeconds = seconds; }

 private:
  bool m_connected = false;
  SOCKET m_socket = INVALID_SOCKET;
  std::int32_t m_timeoutSeconds = kDefaultTimeoutSeconds;
  bool m_socketsStarted = false;  // WSACleanup only after a successful start
};
