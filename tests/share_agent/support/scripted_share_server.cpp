/*
 * Plays the server end of the share protocol on loopback. A worker thread accepts one connection
 * at a time, gives it the next index, and runs the script of that index or the standard one on it.
 * The connection object frames and ciphers messages with two session values, one per direction,
 * which both derive from 0 until SendGreeting sets them from the values it sends. Requests read
 * and closes seen go back to the server, where a mutex guards them for the test thread and a
 * condition variable wakes a waiting AgentClosed.
 */
#include "scripted_share_server.h"

#include <ws2tcpip.h>

#include <chrono>
#include <cstring>

#include "bounded_text.h"
#include "standin_cipher.h"

namespace {

// The longest single wait on a socket, and so roughly how late a loop here notices that the server
// is stopping.
constexpr int kPollMs = 50;
constexpr int kRequestWaitMs = 5000;

// A closed peer also counts as readable, and recv then returns 0. A select error counts as not
// readable. Winsock ignores the first argument of select.
bool WaitReadable(SOCKET socket, int milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait{0, milliseconds * 1000};
  return select(0, &readable, nullptr, nullptr, &wait) > 0;
}

// Listens on `*port`, or on an ephemeral port when it is 0, and reports it.
SOCKET ListenOnLoopback(std::uint16_t* port) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (*port != 0) {
    // Taking a fixed port again after an earlier server on it has stopped.
    BOOL reuse = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(*port);
  int length = sizeof address;
  // With port 0 the system picks the port in bind, so getsockname reads it back. On failure *port
  // keeps its old value.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    closesocket(listener);
    return INVALID_SOCKET;
  }
  *port = ntohs(address.sin_port);
  return listener;
}

}  // namespace

ShareMessage MakeReply(std::uint8_t type, std::uint64_t serial) {
  ShareMessage reply;
  std::memset(&reply, 0, sizeof reply);
  reply.type = type;
  reply.payload.serial.serial = serial;
  return reply;
}

ShareMessage MakeReply(std::uint8_t type, std::uint32_t resultCode, const std::string& text) {
  ShareMessage reply;
  std::memset(&reply, 0, sizeof reply);
  reply.type = type;
  reply.payload.result.resultCode = resultCode;
  CopyBoundedText(reply.payload.result.text, sizeof reply.payload.result.text, text.c_str());
  return reply;
}

// Does not own the socket: Run closes it once the script has returned.
ShareServerConnection::ShareServerConnection(ScriptedShareServer& server, SOCKET socket, int index)
    : m_server(server),
      m_socket(socket),
      m_index(index),
      m_agentSendValue(SessionValueFromGreeting(0)),
      m_agentReceiveValue(SessionValueFromGreeting(0)) {}

// send may take part of the data, so the loop goes on from what was sent. An error ends it
// silently.
void ShareServerConnection::SendBytes(const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int count = send(m_socket, reinterpret_cast<const char*>(bytes.data()) + sent,
                           static_cast<int>(bytes.size() - sent), 0);
    if (count <= 0) return;
    sent += count;
  }
}

// The greeting itself goes out unencrypted, since it carries the values that both directions start
// from.
void ShareServerConnection::SendGreeting(std::uint32_t first, std::uint32_t second) {
  ShareMessage greeting;
  std::memset(&greeting, 0, sizeof greeting);
  greeting.type = kMessageGreeting;
  greeting.payload.greeting.firstValue = first;
  greeting.payload.greeting.secondValue = second;
  std::vector<std::uint8_t> frame(kMaxFrameLength);
  int length = kMaxFrameLength;
  PackMessage(&greeting, frame.data(), &length);
  frame.resize(length);
  SendBytes(frame);
  m_agentSendValue = SessionValueFromGreeting(first);
  m_agentReceiveValue = SessionValueFromGreeting(second);
}

// The deadline covers the whole read, not each piece. Bytes already received are dropped when it
// passes.
bool ShareServerConnection::ReceiveExact(std::uint8_t* buffer, int size, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int received = 0;
  while (received < size) {
    if (m_server.stopping() || std::chrono::steady_clock::now() >= deadline) return false;
    if (!WaitReadable(m_socket, kPollMs)) continue;
    const int count = recv(m_socket, reinterpret_cast<char*>(buffer) + received, size - received, 0);
    if (count <= 0) {
      m_server.MarkAgentClosed(m_index);
      return false;
    }
    received += count;
  }
  return true;
}

bool ShareServerConnection::ReadRequest(ShareMessage* message) {
  std::uint8_t head[2];
  if (!ReceiveExact(head, 2, kRequestWaitMs)) return false;
  // The length is little-endian and counts its own two bytes: 2C 01 means 300 bytes, of which 298
  // are still to come.
  const int length = head[0] | (head[1] << 8);
  if (length < kFrameHeaderLength || length > kMaxFrameLength) return false;
  ServerRequest request;
  request.connection = m_index;
  request.frame.assign(head, head + 2);
  request.frame.resize(length);
  if (!ReceiveExact(request.frame.data() + 2, length - 2, kRequestWaitMs)) return false;
  // The length field travels in clear, so deciphering starts at byte 2.
  StandinCipherApply(length - 2, request.frame.data() + 2, &m_agentSendValue, 0);
  std::memset(&request.message, 0, sizeof request.message);
  int capacity = sizeof request.message;
  std::uint8_t type = 0;
  // The request is recorded and true returned even if unpacking fails; a test sees that in
  // codecResult.
  request.codecResult = UnpackMessage(request.frame.data(), length, &request.message, &capacity, &type);
  m_server.Record(request);
  if (message != nullptr) *message = request.message;
  return true;
}

// The frame is taken by value, so the caller's copy stays unencrypted. A frame of two bytes or
// fewer goes out as it is.
void ShareServerConnection::SendEncryptedFrame(std::vector<std::uint8_t> frame) {
  if (frame.size() > 2)
    StandinCipherApply(static_cast<int>(frame.size() - 2), frame.data() + 2, &m_agentReceiveValue, 1);
  SendBytes(frame);
}

void ShareServerConnection::SendReply(const ShareMessage& reply) {
  std::vector<std::uint8_t> frame(kMaxFrameLength);
  int length = kMaxFrameLength;
  PackMessage(&reply, frame.data(), &length);
  frame.resize(length);
  SendEncryptedFrame(frame);
}

// Bytes that arrive meanwhile are thrown away and not recorded as requests.
bool ShareServerConnection::WaitForAgentClose(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char sink[256];
  while (!m_server.stopping() && std::chrono::steady_clock::now() < deadline) {
    if (!WaitReadable(m_socket, kPollMs)) continue;
    if (recv(m_socket, sink, sizeof sink, 0) <= 0) {
      m_server.MarkAgentClosed(m_index);
      return true;
    }
  }
  return false;
}

// The responder and the listener must be in place before the thread starts, because Run uses both.
// If listening fails, Run returns at once.
ScriptedShareServer::ScriptedShareServer(std::vector<ConnectionScript> scripts, std::uint16_t port)
    : m_scripts(std::move(scripts)), m_port(port) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  m_responder = [](const ShareMessage& request) {
    switch (request.type) {
      case kMessageSerialRequest: return MakeReply(kMessageSerialReply, kDefaultSerial);
      case kMessageQuery: return MakeReply(kMessageQueryReply, 1, "queried");
      default: return MakeReply(kMessageSubmitReply, 1, "submitted");
    }
  };
  m_listener = ListenOnLoopback(&m_port);
  m_thread = std::thread([this] { Run(); });
}

ScriptedShareServer::~ScriptedShareServer() {
  Stop();
  WSACleanup();
}

// The thread is joined before the listener is closed, so Run cannot be using it. A second call, as
// from the destructor after a test's own, does nothing more.
void ScriptedShareServer::Stop() {
  m_stopping = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  m_listener = INVALID_SOCKET;
}

void ScriptedShareServer::SetResponder(ShareResponder responder) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_responder = std::move(responder);
}

// The responder runs with the mutex held, so it must not call Requests, SetResponder or another
// method that locks it.
ShareMessage ScriptedShareServer::Respond(const ShareMessage& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_responder(request);
}

void ScriptedShareServer::ServeStandard(ShareServerConnection& connection) {
  connection.SendGreeting();
  ShareMessage request;
  while (connection.ReadRequest(&request)) connection.SendReply(Respond(request));
}

void ScriptedShareServer::Run() {
  while (!m_stopping && m_listener != INVALID_SOCKET) {
    if (!WaitReadable(m_listener, kPollMs)) continue;
    SOCKET accepted = accept(m_listener, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) continue;
    int index;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      index = m_accepted++;
    }
    m_changed.notify_all();
    ShareServerConnection connection(*this, accepted, index);
    // The scripts need no lock, as they do not change after construction.
    if (index < static_cast<int>(m_scripts.size())) {
      m_scripts[index](connection);
    } else {
      ServeStandard(connection);
    }
    closesocket(accepted);
  }
}

int ScriptedShareServer::AcceptedConnections() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_accepted;
}

std::vector<ServerRequest> ScriptedShareServer::Requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void ScriptedShareServer::Record(const ServerRequest& request) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
  }
  m_changed.notify_all();
}

void ScriptedShareServer::MarkAgentClosed(int index) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_agentClosed.push_back(index);
  }
  m_changed.notify_all();
}

bool ScriptedShareServer::AgentClosed(int index) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Returns at once if the close is already recorded, and false after 5 s without it.
  return m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
    for (int closed : m_agentClosed)
      if (closed == index) return true;
    return false;
  });
}

// Starts and ends Winsock itself, so it works without a server object alive.
std::uint16_t UnusedLoopbackPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  std::uint16_t port = 0;
  SOCKET listener = ListenOnLoopback(&port);
  closesocket(listener);
  WSACleanup();
  return port;
}
