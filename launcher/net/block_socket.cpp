/*
 * Drives one Winsock socket through Create, Connect, Send or Recv, and Close. m_connected gates
 * the transfers, and the cached time-outs belong to the current socket only, so Discard resets
 * them along with the handle. Failing Winsock calls leave their code in m_lastError.
 */
#include "block_socket.h"

#include "resolve_host.h"

namespace {

constexpr DWORD kCloseLingerMs = 50;

}  // namespace

CBlockSocket::~CBlockSocket() { Close(); }

void CBlockSocket::Discard() {
  if (m_socket != INVALID_SOCKET) closesocket(m_socket);
  m_socket = INVALID_SOCKET;
  m_connected = 0;
  // A new socket starts without these time-outs; a stale cached value would make SetTimeout skip
  // setting them.
  m_appliedSendTimeout = -1;
  m_appliedReceiveTimeout = -1;
}

void CBlockSocket::Close() {
  if (m_connected) {
    shutdown(m_socket, SD_BOTH);
    Sleep(kCloseLingerMs);
  }
  Discard();
}

bool CBlockSocket::Create(int family, int type, int protocol) {
  Close();
  m_socket = socket(family, type, protocol);
  if (m_socket == INVALID_SOCKET) {
    m_lastError = std::int32_t(GetLastError());
    return false;
  }
  return true;
}

bool CBlockSocket::ConnectWithin(const sockaddr_in& address, unsigned timeoutMs) {
  const sockaddr* target = reinterpret_cast<const sockaddr*>(&address);
  // Zero keeps the socket blocking, so connect itself waits.
  if (timeoutMs == 0) return connect(m_socket, target, sizeof(address)) == 0;

  u_long nonBlocking = 1;
  if (ioctlsocket(m_socket, FIONBIO, &nonBlocking) != 0) return false;
  if (connect(m_socket, target, sizeof(address)) != 0) {
    // WSAEWOULDBLOCK only means the attempt is under way; any other error is final.
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(m_socket, &writable);
    // Winsock reports a failed connection attempt in the except set and a successful one in the
    // write set.
    FD_SET(m_socket, &failed);
    timeval limit;
    limit.tv_sec = long(timeoutMs / 1000);
    // The remainder becomes microseconds: 2500 ms gives 2 s and 500000 µs.
    limit.tv_usec = long(timeoutMs % 1000) * 1000;
    const int ready = select(0, nullptr, &writable, &failed, &limit);
    if (ready == 0) {
      // A select that runs out of time sets no error, so one is set here for Connect to record.
      WSASetLastError(WSAETIMEDOUT);
      return false;
    }
    if (ready < 0) return false;
    int error = 0;
    int size = sizeof(error);
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
      return false;
    }
    if (error != 0 || !FD_ISSET(m_socket, &writable)) {
      WSASetLastError(error != 0 ? error : WSAECONNREFUSED);
      return false;
    }
  }
  // Send and Recv rely on a blocking socket; in non-blocking mode they would fail instead of
  // waiting.
  u_long blocking = 0;
  return ioctlsocket(m_socket, FIONBIO, &blocking) == 0;
}

bool CBlockSocket::Connect(const char* host, std::uint16_t port, unsigned timeoutMs) {
  if (m_socket == INVALID_SOCKET || m_connected) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = ResolveHost(host);
  const bool resolved = address.sin_addr.s_addr != INADDR_NONE;
  if (!resolved) WSASetLastError(WSAHOST_NOT_FOUND);
  if (!resolved || !ConnectWithin(address, timeoutMs)) {
    // Saved before Discard, because closesocket may change the thread's last error.
    m_lastError = WSAGetLastError();
    Discard();
    return false;
  }
  m_connected = 1;
  return true;
}

bool CBlockSocket::SetTimeout(int option, unsigned timeoutMs, std::int64_t* applied) {
  // The cached value is 64 bits wide, so its -1 differs from every unsigned time-out, 0xFFFFFFFF
  // included.
  if (*applied == std::int64_t(timeoutMs)) return true;
  const DWORD value = timeoutMs;
  if (setsockopt(m_socket, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof(value)) != 0) {
    m_lastError = WSAGetLastError();
    return false;
  }
  *applied = timeoutMs;
  return true;
}

int CBlockSocket::Send(const char* data, int length, unsigned timeoutMs) {
  if (!m_connected || m_socket == INVALID_SOCKET || length < 0) return -1;
  if (!SetTimeout(SO_SNDTIMEO, timeoutMs, &m_appliedSendTimeout)) return -1;
  int sent = 0;
  // send may take only part of the data. The time-out applies to each call, so the whole loop can
  // last longer; -1 can also follow a partial send.
  while (sent < length) {
    const int taken = send(m_socket, data + sent, length - sent, 0);
    if (taken <= 0) {
      m_lastError = std::int32_t(GetLastError());
      return -1;
    }
    sent += taken;
  }
  return sent;
}

int CBlockSocket::Recv(char* buffer, int length, unsigned timeoutMs) {
  if (!m_connected || m_socket == INVALID_SOCKET) return -1;
  if (!SetTimeout(SO_RCVTIMEO, timeoutMs, &m_appliedReceiveTimeout)) return -1;
  // A result of 0 for a non-zero length means the peer closed its side; it is passed on without
  // touching m_lastError.
  const int received = recv(m_socket, buffer, length, 0);
  if (received < 0) m_lastError = std::int32_t(GetLastError());
  return received;
}
