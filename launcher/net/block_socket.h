// Blocking IPv4 TCP client socket with per-call time-outs.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "socket_base.h"

class CBlockSocket : public CSocketBase {
 public:
  CBlockSocket() = default;
  ~CBlockSocket() override;
  CBlockSocket(const CBlockSocket&) = delete;
  CBlockSocket& operator=(const CBlockSocket&) = delete;

  // Shuts a connected socket down, waits 50 ms for the peer to see it and
  // closes it; a created socket that never connected is closed at once.
  void Close() override;
  // Sends all of data unless the peer fails or the time-out passes; gives the
  // length, or -1.
  int Send(const char* data, int length, unsigned timeoutMs) override;
  int Recv(char* buffer, int length, unsigned timeoutMs) override;
  // Needs a created, unconnected socket. The attempt ends after timeoutMs
  // (0: the system's own limit). On failure the socket is closed.
  bool Connect(const char* host, std::uint16_t port, unsigned timeoutMs) override;
  // Closes a socket created before.
  bool Create(int family, int type, int protocol) override;

  // The error code of the last operation that failed; a success leaves it.
  std::int32_t lastError() const { return m_lastError; }
  bool connected() const { return m_connected != 0; }
  bool hasSocket() const { return m_socket != INVALID_SOCKET; }

 private:
  bool ConnectWithin(const sockaddr_in& address, unsigned timeoutMs);
  // Sets a time-out on the socket unless it already holds that value, which
  // saves a system call per read and send.
  bool SetTimeout(int option, unsigned timeoutMs, std::int64_t* applied);
  void Discard();

  std::int32_t m_lastError = 0;
  SOCKET m_socket = INVALID_SOCKET;
  std::int32_t m_connected = 0;
  // The time-outs the current socket holds; -1 until set.
  std::int64_t m_appliedSendTimeout = -1;
  std::int64_t m_appliedReceiveTimeout = -1;
};
