// A share server on 127.0.0.1 (ephemeral port) for tests, run on its own
// thread. Each accepted connection runs the next script of a list, or the
// fallback script once the list is used up; the server keeps every request it
// read, decrypted with the session values of its greeting, for the test.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "share_message.h"

// Distinct greeting values, so an agent that swaps its directions fails.
constexpr std::uint32_t kGreetingFirst = 0x1A2B3C4D;
constexpr std::uint32_t kGreetingSecond = 0x5E6F7081;

struct ServerRequest {
  int connection;  // 0 for the first accepted connection
  std::vector<std::uint8_t> frame;  // as decrypted
  ShareMessage message;
  int codecResult;
};

class ScriptedShareServer;

class ShareServerConnection {
 public:
  ShareServerConnection(ScriptedShareServer& server, SOCKET socket, int index);

  void SendGreeting(std::uint32_t first = kGreetingFirst, std::uint32_t second = kGreetingSecond);
  void SendBytes(const std::vector<std::uint8_t>& bytes);
  // Reads one request frame and decrypts it; false when the agent closed the
  // connection, the frame was malformed or no frame came within 5 s.
  bool ReadRequest(ShareMessage* message = nullptr);
  // Packs the reply and encrypts it with the agent's receive value.
  void SendReply(const ShareMessage& reply);
  // Encrypts everything after the length field and sends the frame as given.
  void SendEncryptedFrame(std::vector<std::uint8_t> frame);
  // Waits until the agent closes the connection.
  bool WaitForAgentClose(int timeoutMs = 5000);

  int index() const { return m_index; }

 private:
  bool ReceiveExact(std::uint8_t* buffer, int size, int timeoutMs);

  ScriptedShareServer& m_server;
  SOCKET m_socket;
  int m_index;
  std::uint32_t m_agentSendValue;
  std::uint32_t m_agentReceiveValue;
};

using ConnectionScript = std::function<void(ShareServerConnection&)>;
// Answers one request; the server's usual replies unless a test sets its own.
using ShareResponder = std::function<ShareMessage(const ShareMessage& request)>;

ShareMessage MakeReply(std::uint8_t type, std::uint64_t serial);
ShareMessage MakeReply(std::uint8_t type, std::uint32_t resultCode, const std::string& text);

class ScriptedShareServer {
 public:
  static constexpr std::uint64_t kDefaultSerial = 4242;

  // No scripts: every connection is served by the standard script. Port 0:
  // an ephemeral port.
  explicit ScriptedShareServer(std::vector<ConnectionScript> scripts = {}, std::uint16_t port = 0);
  ~ScriptedShareServer();
  ScriptedShareServer(const ScriptedShareServer&) = delete;
  ScriptedShareServer& operator=(const ScriptedShareServer&) = delete;

  std::uint16_t port() const { return m_port; }
  void SetResponder(ShareResponder responder);
  // Stops listening and ends the running script; the port then refuses.
  void Stop();

  // Greets, then answers requests with the responder until the agent closes.
  void ServeStandard(ShareServerConnection& connection);

  int AcceptedConnections();
  std::vector<ServerRequest> Requests();
  // Whether the agent closed the connection `index` (waits up to 5 s).
  bool AgentClosed(int index);

  // For connections.
  bool stopping() const { return m_stopping; }
  void Record(const ServerRequest& request);
  void MarkAgentClosed(int index);
  ShareMessage Respond(const ShareMessage& request);

 private:
  void Run();

  std::vector<ConnectionScript> m_scripts;
  SOCKET m_listener = INVALID_SOCKET;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  ShareResponder m_responder;
  int m_accepted = 0;
  std::vector<ServerRequest> m_requests;
  std::vector<int> m_agentClosed;
};

// A free TCP port on 127.0.0.1 that nothing listens on.
std::uint16_t UnusedLoopbackPort();
