/*
 * Accepts loopback connections and gives each a worker thread, which reads one request header,
 * parses and records it, and then lets the handler answer. The recorded requests and the worker
 * list are guarded by m_lock; the handler runs outside it, so handlers of different connections
 * can overlap. One manual-reset event ends the accept loop as well as pauses and stalls, which
 * lets the destructor join the threads. ServeFiles builds a handler that picks its reply from the
 * request's path, range and index, whole or broken as the options ask.
 */
#include "fault_http_server.h"

#include "loopback_listener.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kRequestReadTimeoutMs = 5000;
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

std::string Lower(std::string text) {
  // The cast keeps bytes above 127 from reaching tolower as negative values, for which its
  // behaviour is undefined.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void ParseRequest(RecordedRequest* request) {
  const std::string& raw = request->raw;
  const std::size_t firstBlank = raw.find(' ');
  const std::size_t secondBlank = raw.find(' ', firstBlank + 1);
  if (firstBlank != std::string::npos && secondBlank != std::string::npos) {
    request->target = raw.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  }
  request->path = request->target;
  const std::size_t scheme = request->path.find("://");
  if (scheme != std::string::npos) {
    const std::size_t slash = request->path.find('/', scheme + 3);
    request->path = slash == std::string::npos ? "/" : request->path.substr(slash);
  }
  // Lowering keeps the length, so an offset found in the copy also holds in raw.
  const std::string lower = Lower(raw);
  const std::size_t range = lower.find("\r\nrange: bytes=");
  if (range != std::string::npos) {
    request->hasRange = true;
    const char* at = raw.c_str() + range + std::strlen("\r\nrange: bytes=");
    char* end = nullptr;
    request->rangeFirst = std::strtoll(at, &end, 10);
    // "bytes=5-9" gives 5 and 9; for "bytes=5-" no digit follows the dash and rangeLast keeps its
    // -1.
    if (*end == '-' && end[1] >= '0' && end[1] <= '9') request->rangeLast = std::strtoll(end + 1, nullptr, 10);
  }
}

}  // namespace

bool ServerConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from where it stopped.
    const int taken = send(m_socket, bytes.data() + sent, int(bytes.size() - sent), 0);
    if (taken <= 0) return false;
    sent += std::size_t(taken);
  }
  return true;
}

bool ServerConnection::SendSlowly(const std::string& bytes, std::size_t pieceBytes, DWORD pauseMs) {
  // pieceBytes must be above zero or the position never advances; substr shortens the last piece.
  for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
    if (!Send(bytes.substr(at, pieceBytes))) return false;
    if (WaitForSingleObject(m_stopEvent, pauseMs) == WAIT_OBJECT_0) return false;
  }
  return true;
}

void ServerConnection::Stall(DWORD ms) { WaitForSingleObject(m_stopEvent, ms); }

void ServerConnection::Reset() {
  // Lingering switched on with a zero time-out makes closesocket drop unsent data and send a
  // reset. m_reset then tells Serve not to touch the closed socket again.
  linger hard = {1, 0};
  setsockopt(m_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof(hard));
  closesocket(m_socket);
  m_reset = true;
}

FaultHttpServer::FaultHttpServer(RequestHandler handler)
    : m_handler(std::move(handler)), m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  m_listener = OpenLoopbackListener(SOMAXCONN, &m_port);
  // The thread starts last because AcceptLoop uses the listener and the stop event at once.
  m_acceptThread = std::thread([this] { AcceptLoop(); });
}

FaultHttpServer::~FaultHttpServer() {
  SetEvent(m_stopEvent);
  // Once the accept thread has ended, no worker can be added, so the list taken below is complete.
  m_acceptThread.join();
  closesocket(m_listener);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The workers are joined without the lock, since a worker still reading its request needs it
    // to record that request. The event is closed after the joins because stalled handlers wait on
    // it.
    workers.swap(m_workers);
  }
  for (std::thread& worker : workers) worker.join();
  CloseHandle(m_stopEvent);
  WSACleanup();
}

std::vector<RecordedRequest> FaultHttpServer::requests() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_requests;
}

void FaultHttpServer::AcceptLoop() {
  while (WaitForSingleObject(m_stopEvent, 0) != WAIT_OBJECT_0) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_listener, &readable);
    // Waiting at most 20 ms at a time lets the loop notice the stop event without a connection
    // coming in. The set is rebuilt each round because select overwrites it.
    timeval pause = {0, 20000};
    if (select(0, &readable, nullptr, nullptr, &pause) != 1) continue;
    const SOCKET accepted = accept(m_listener, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) continue;
    // Counted before anything is read, so connectionCount() can exceed the number of recorded
    // requests.
    ++m_connections;
    std::lock_guard<std::mutex> hold(m_lock);
    m_workers.emplace_back([this, accepted] { Serve(accepted); });
  }
}

void FaultHttpServer::Serve(SOCKET socket) {
  const DWORD timeout = kRequestReadTimeoutMs;
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
  RecordedRequest request;
  char piece[4096];
  // The empty line may arrive split across two reads, so the whole text is searched each time. The
  // size is checked before a read, so raw can pass the limit by less than one piece.
  while (request.raw.find("\r\n\r\n") == std::string::npos && request.raw.size() < kMaxRequestBytes) {
    const int got = recv(socket, piece, sizeof(piece), 0);
    if (got <= 0) break;
    request.raw.append(piece, std::size_t(got));
  }
  // A peer that closes, times out or sends too much without an empty line gets no reply and leaves
  // no record.
  if (request.raw.find("\r\n\r\n") == std::string::npos) {
    closesocket(socket);
    return;
  }
  ParseRequest(&request);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Index and insertion share one lock, so a request's index is also its position in requests().
    request.index = int(m_requests.size());
    m_requests.push_back(request);
  }
  ServerConnection connection(socket, m_stopEvent);
  m_handler(connection, request);
  if (!connection.isReset()) {
    shutdown(socket, SD_SEND);
    // Let the client read everything before the socket goes.
    const DWORD drain = 200;
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&drain), sizeof(drain));
    // Closing with unread input could turn the orderly end into a reset and cost the client the
    // reply's tail. The loop ends when the client closes or stays silent for 200 ms.
    while (recv(socket, piece, sizeof(piece), 0) > 0) {
    }
    closesocket(socket);
  }
}

std::uint16_t UnusedLoopbackPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose, and getsockname reads the choice back. The socket never listens
  // and is closed before the port is returned.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  int size = sizeof(address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  closesocket(probe);
  WSACleanup();
  return ntohs(address.sin_port);
}

RequestHandler ServeFiles(std::map<std::string, std::string> files, FileReplyOptions options) {
  // Both arguments are captured by value, so the handler outlives the caller's copies, and
  // concurrent workers only read them.
  return [files, options](ServerConnection& connection, const RecordedRequest& request) {
    const auto file = files.find(request.path);
    if (file == files.end()) {
      connection.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    const std::string& body = file->second;
    const std::int64_t size = std::int64_t(body.size());
    std::string header;
    std::string part = body;
    if (request.hasRange && options.range == RangeMode::Refuse) {
      connection.Send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    // With 10 bytes, "4-" and "4-20" both give last = 9, six bytes and "bytes 4-9/10". A first
    // byte at or past the end falls through to a 200 with the whole body.
    if (request.hasRange && options.range == RangeMode::Honour && request.rangeFirst < size) {
      const std::int64_t last =
          request.rangeLast < 0 || request.rangeLast >= size ? size - 1 : request.rangeLast;
      part = body.substr(std::size_t(request.rangeFirst), std::size_t(last - request.rangeFirst + 1));
      header = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(request.rangeFirst) +
               "-" + std::to_string(last) + "/" + std::to_string(size) + "\r\n";
    } else {
      header = "HTTP/1.1 200 OK\r\n";
    }
    // The length covers the full part even when a break cuts it short, so the client can tell that
    // bytes are missing.
    header += "Content-Length: " + std::to_string(part.size()) + "\r\n" + options.extraHeaders +
              "Connection: close\r\n\r\n";

    const bool plain = options.headerSplitAt == 0 && options.slowPieceBytes == 0 &&
                       std::none_of(options.breaks.begin(), options.breaks.end(),
                                    [&](const ReplyBreak& cut) { return cut.request == request.index; });
    if (plain) {
      // One write, so a small body arrives with its header as servers usually send it.
      connection.Send(header + part + options.trailingBytes);
      return;
    }
    // A split at or past the header's end has no second half, so the header then goes out in one
    // write.
    if (options.headerSplitAt > 0 && options.headerSplitAt < header.size()) {
      if (!connection.Send(header.substr(0, options.headerSplitAt))) return;
      connection.Stall(50);
      if (!connection.Send(header.substr(options.headerSplitAt))) return;
    } else if (!connection.Send(header)) {
      return;
    }

    // The first break for this request decides, and slow pieces and trailing bytes are then
    // skipped. Fin needs no call: returning lets Serve end the connection in order.
    for (const ReplyBreak& cut : options.breaks) {
      if (cut.request != request.index) continue;
      connection.Send(part.substr(0, std::size_t(cut.afterBytes)));
      if (cut.kind == BreakKind::Reset) connection.Reset();
      if (cut.kind == BreakKind::Stall) connection.Stall(options.stallMs);
      return;
    }
    if (options.slowPieceBytes > 0) {
      if (!connection.SendSlowly(part, options.slowPieceBytes, options.slowPauseMs)) return;
    } else if (!connection.Send(part)) {
      return;
    }
    connection.Send(options.trailingBytes);
  };
}

std::int64_t SendBodyUntilPeerLeaves(ServerConnection& connection, const std::string& header, std::int64_t bodyBytes) {
  std::int64_t sent = 0;
  if (!connection.Send(header)) return sent;
  const std::string piece = PatternBytes(64 * 1024, 22);
  while (sent < bodyBytes) {
    // 100000 body bytes go out as 65536 and then 34464. A piece that fails part way is not
    // counted.
    const std::size_t size = std::size_t(std::min<std::int64_t>(bodyBytes - sent, std::int64_t(piece.size())));
    if (!connection.Send(piece.substr(0, size))) break;
    sent += std::int64_t(size);
  }
  return sent;
}

std::string PatternBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each run, and a shorter result
    // is a prefix of a longer one. The shift takes high bits because the low bits of such a
    // generator repeat quickly.
    state = state * 1103515245u + 12345u;
    bytes[i] = char(state >> 23);
  }
  return bytes;
}
