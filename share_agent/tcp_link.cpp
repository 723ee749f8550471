/*
 * Carries bytes over one Winsock TCP socket. Connect opens it within a time limit, then SendAll
 * and ReceiveExact loop until the whole buffer has moved, an error occurs or, for receiving, the
 * window ends. m_socket decides whether a transfer may start, and m_connected is what callers are
 * told. Neither is locked, so calls on one object must not overlap.
 */
#include "tcp_link.h"

#include <windows.h>

namespace {

// Longest single wait; ReceiveExact looks at the clock again after each one.
constexpr std::int64_t kReceiveWaitMs = 500;

// select() time-out from milliseconds; negative counts as 0.
timeval ToTimeval(std::int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  timeval value;
  // 2750 ms becomes 2 s and 750000 microseconds.
  value.tv_sec = static_cast<long>(milliseconds / 1000);
  value.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
  return value;
}

bool SetBlocking(SOCKET socket, bool blocking) {
  u_long nonBlocking = blocking ? 0 : 1;
  return ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// Waits for a non-blocking connect to finish; true when it succeeded.
bool WaitForConnect(SOCKET socket, std::int64_t timeoutMs) {
  // Winsock reports a failed connect in the exception set, not the writable one; without it a
  // refusal would use up the whole time-out.
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval timeout = ToTimeval(timeoutMs);
  if (select(0, nullptr, &writable, &failed, &timeout) <= 0) return false;
  if (!FD_ISSET(socket, &writable)) return false;
  int error = 0;
  int errorLength = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &errorLength) != 0)
    return false;
  return error == 0;
}

}  // namespace

CTcpLink::CTcpLink() {
  WSADATA data;
  m_socketsStarted = WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

CTcpLink::~CTcpLink() {
  // The socket must be closed while Winsock is still started.
  Close();
  if (m_socketsStarted) WSACleanup();
}

int CTcpLink::Connect(std::uint32_t address, std::uint16_t port, std::int64_t timeoutMs) {
  if (address == 0 || port == 0) return -1;
  // Releases an earlier socket before its handle is overwritten. Bad arguments return above this,
  // leaving an existing connection alone.
  Close();
  m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_socket == INVALID_SOCKET) return -3;

  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  // Non-blocking for the connect alone, so it ends with the caller's window.
  bool connected = false;
  if (SetBlocking(m_socket, false)) {
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
      connected = true;
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      // WSAEWOULDBLOCK means that the connect is under way, not that it failed.
      connected = WaitForConnect(m_socket, timeoutMs);
    }
  }
  // A socket that cannot be made blocking again is given up, because SendAll counts on send
  // waiting for buffer space.
  if (!connected || !SetBlocking(m_socket, true)) {
    Close();
    return -3;
  }
  m_connected = true;
  return 0;
}

int CTcpLink::SendAll(const void* data, int length) {
  if (data == nullptr || m_socket == INVALID_SOCKET) return -1;
  const char* next = static_cast<const char*>(data);
  // send may take only part of the data, so the rest is offered again. A length of 0 succeeds
  // without sending.
  while (length > 0) {
    const int sent = send(m_socket, next, length, 0);
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return -2;
    if (sent <= 0) {
      m_connected = false;
      return -3;
    }
    next += sent;
    length -= sent;
  }
  return 0;
}

int CTcpLink::ReceiveExact(void* buffer, int size) {
  if (buffer == nullptr || size <= 0 || m_socket == INVALID_SOCKET) return -1;
  char* out = static_cast<char*>(buffer);
  const std::int64_t windowMs = static_cast<std::int64_t>(m_timeoutSeconds) * 1000;
  // One window covers the whole buffer; arriving bytes do not extend it.
  const ULONGLONG start = GetTickCount64();
  int received = 0;
  while (received < size) {
    const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount64() - start);
    if (elapsed >= windowMs) break;
    const std::int64_t remaining = windowMs - elapsed;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_socket, &readable);
    // With a 3 s window and 2800 ms gone, this waits 200 ms instead of 500.
    timeval wait = ToTimeval(remaining < kReceiveWaitMs ? remaining : kReceiveWaitMs);
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready < 0) return -1;
    if (ready == 0) continue;
    // Asks for no more than is still lacking, so bytes that follow stay queued for the next call.
    const int count = recv(m_socket, out + received, size - received, 0);
    // Zero is the peer's orderly close. Bytes received so far are not reported to the caller.
    if (count <= 0) {
      Close();
      return -2;
    }
    received += count;
  }
  return received;
}

void CTcpLink::Close() {
  if (m_socket != INVALID_SOCKET) closesocket(m_socket);
  m_socket = INVALID_SOCKET;
  m_connected = false;
}
