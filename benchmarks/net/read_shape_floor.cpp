#include "read_shape_floor.h"

#include <winsock2.h>

#include <algorithm>

#include "block_socket.h"
#include "http_response.h"

namespace {

// The client's block, its pause after each body read and the receive
// and send time-outs the benchmark gives it.
constexpr int kBlockBytes = 4096;
constexpr DWORD kReadPauseMs = 10;
constexpr unsigned kTimeoutMs = 10000;

// The reply header up to its empty line, read in blocks as the client reads
// it (no pause); the body bytes that came with it are counted in *bodyBytes.
bool ReadHeader(CBlockSocket* socket, std::string* header, std::int64_t* bodyBytes) {
  char block[kBlockBytes];
  std::string received;
  for (;;) {
    const int got = socket->Recv(block, kBlockBytes, kTimeoutMs);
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
  CBlockSocket socket;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  std::string header;
  std::int64_t received = 0;
  if (!socket.Create(AF_INET, SOCK_STREAM, 0) || !socket.Connect("127.0.0.1", port, kTimeoutMs) ||
      socket.Send(request.data(), int(request.size()), kTimeoutMs) < 0 || !ReadHeader(&socket, &header, &received)) {
    return 0;
  }
  const std::int64_t length = BodyLength(header);
  if (length < 0 || received > length) return 0;

  // Like the client's stop event: made for each download, never set here.
  const HANDLE pause = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!pause) return 0;
  char block[kBlockBytes];
  while (received < length) {
    const int got = socket.Recv(block, int(std::min<std::int64_t>(kBlockBytes, length - received)), kTimeoutMs);
    if (got <= 0) break;
    received += got;
    WaitForSingleObject(pause, kReadPauseMs);
  }
  CloseHandle(pause);
  return received == length ? received : 0;
}
