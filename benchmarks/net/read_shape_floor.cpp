#include "read_shape_floor.h"

#include <winsock2.h>

#include <algorithm>
#include <windows.h>

#include "http_response.h"

namespace {

// The client's block, its pause after each body read and the receive
// time-out the benchmark gives it.
constexpr int kBlockBytes = 4096;
constexpr DWORD kReadPauseMs = 10;
constexpr DWORD kReceiveTimeoutMs = 10000;

class Connection {
 public:
  Connection() : m_socket(socket(AF_INET, SOCK_STREAM, 0)) {}
  ~Connection() {
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Open(std::uint16_t port) {
    if (m_socket == INVALID_SOCKET) return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return false;
    const DWORD timeout = kReceiveTimeoutMs;
    return setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                      sizeof(timeout)) == 0;
  }

  bool SendAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const int taken = send(m_socket, bytes.data() + sent, int(bytes.size() - sent), 0);
      if (taken <= 0) return false;
      sent += std::size_t(taken);
    }
    return true;
  }

  int Receive(char* buffer, int size) { return recv(m_socket, buffer, size, 0); }

 private:
  SOCKET m_socket;
};

// The reply header up to its empty line, read in blocks as the client reads
// it (no pause); the body bytes that came with it are counted in *bodyBytes.
bool ReadHeader(Connection* connection, std::string* header, std::int64_t* bodyBytes) {
  char block[kBlockBytes];
  std::string received;
  for (;;) {
    const int got = connection->Receive(block, kBlockBytes);
    if (got <= 0) return false;
    received.append(block, std::size_t(got));
    const std::size_t end = received.find("\r\n\r\n");
    if (end != std::string::npos) {
      header->assign(received, 0, end);
      *bodyBytes = std::int64_t(received.size() - (end + 4));
      return true;
    }
    if (received.size() > kMaxResponseHeaderBytes) return false;
  }
}

// The body length of a 200 reply, -1 for any other reply. The header is ASCII.
std::int64_t BodyLength(const std::string& header) {
  std::wstring rest(header.begin(), header.end());
  const std::wstring statusLine = SplitFirstLine(rest);
  std::wstring value;
  std::int32_t length = -1;
  if (ParseStatusCode(statusLine) != 200 || !FindHeaderValue(L"Content-Length:", rest, &value) ||
      !ParseContentLength(value, &length)) {
    return -1;
  }
  return length;
}

}  // namespace

std::int64_t ReadInClientShape(std::uint16_t port, const std::string& path) {
  Connection connection;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  std::string header;
  std::int64_t received = 0;
  if (!connection.Open(port) || !connection.SendAll(request) || !ReadHeader(&connection, &header, &received)) {
    return 0;
  }
  const std::int64_t length = BodyLength(header);
  if (length < 0 || received > length) return 0;

  // Like the client's stop event: made for each download, never set here.
  const HANDLE pause = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!pause) return 0;
  char block[kBlockBytes];
  while (received < length) {
    const int got = connection.Receive(block, int(std::min<std::int64_t>(kBlockBytes, length - received)));
    if (got <= 0) break;
    received += got;
    WaitForSingleObject(pause, kReadPauseMs);
  }
  CloseHandle(pause);
  return received == length ? received : 0;
}
