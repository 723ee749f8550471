// An HTTP server on 127.0.0.1 (ephemeral port) for the download tests, with
// faults on demand. Every connection carries one request; the server records
// the request's raw bytes and hands it to the test's handler on a thread of
// its own, which answers through the connection (or does not).
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
  int index = 0;        // 0 for the first request the server read
  std::string raw;      // the request header as received, empty line included
  std::string target;   // the request line's target as sent
  std::string path;     // the target's path (absolute-form targets too)
  bool hasRange = false;
  std::int64_t rangeFirst = -1;
  std::int64_t rangeLast = -1;  // -1 for an open range ("5-")
};

class ServerConnection {
 public:
  ServerConnection(SOCKET socket, HANDLE stopEvent) : m_socket(socket), m_stopEvent(stopEvent) {}
  // Sends all bytes; false once the peer is gone.
  bool Send(const std::string& bytes);
  // Sends in pieces of pieceBytes with a pause after each.
  bool SendSlowly(const std::string& bytes, std::size_t pieceBytes, DWORD pauseMs);
  // Keeps the connection open without sending (ends early when the server stops).
  void Stall(DWORD ms);
  // Closes with a reset instead of an orderly end.
  void Reset();
  bool isReset() const { return m_reset; }

 private:
  SOCKET m_socket;
  HANDLE m_stopEvent;
  bool m_reset = false;
};

using RequestHandler = std::function<void(ServerConnection&, const RecordedRequest&)>;

class FaultHttpServer {
 public:
  explicit FaultHttpServer(RequestHandler handler);
  ~FaultHttpServer();
  FaultHttpServer(const FaultHttpServer&) = delete;
  FaultHttpServer& operator=(const FaultHttpServer&) = delete;

  std::uint16_t port() const { return m_port; }
  std::vector<RecordedRequest> requests() const;
  int connectionCount() const { return m_connections; }

 private:
  void AcceptLoop();
  void Serve(SOCKET socket);

  RequestHandler m_handler;
  SOCKET m_listener = INVALID_SOCKET;
  std::uint16_t m_port = 0;
  HANDLE m_stopEvent;
  std::thread m_acceptThread;
  mutable std::mutex m_lock;
  std::vector<std::thread> m_workers;
  std::vector<RecordedRequest> m_requests;
  std::atomic<int> m_connections{0};
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t UnusedLoopbackPort();

enum class BreakKind { Fin, Reset, Stall };

struct ReplyBreak {
  int request;             // index of the request whose reply breaks
  std::int32_t afterBytes; // body bytes sent before the break
  BreakKind kind;
};

enum class RangeMode { Honour, Ignore, Refuse };

struct FileReplyOptions {
  RangeMode range = RangeMode::Honour;
  std::vector<ReplyBreak> breaks;
  // A stall outlasts every receive time-out the tests set; stopping the server
  // ends it.
  DWORD stallMs = 10000;
  // Header sent in two writes, split here, with a pause between (0: one write).
  std::size_t headerSplitAt = 0;
  // Body sent in pieces of this size with a pause after each (0: at once).
  std::size_t slowPieceBytes = 0;
  DWORD slowPauseMs = 0;
  // Bytes sent after the declared body.
  std::string trailingBytes;
  // Extra header lines, each ended by "\r\n".
  std::string extraHeaders;
};

// Serves files by path (the request's path, query included) with 200 or 206
// replies; 404 for other paths.
RequestHandler ServeFiles(std::map<std::string, std::string> files, FileReplyOptions options = {});

// Sends `header`, then body bytes until `bodyBytes` are sent or the peer has
// gone away; gives the body bytes sent (what the peer's socket took, not what
// it read).
std::int64_t SendBodyUntilPeerLeaves(ServerConnection& connection, const std::string& header, std::int64_t bodyBytes);

// Deterministic test content of the given size.
std::string PatternBytes(std::size_t size, std::uint32_t seed = 1);
