// The socket layer against loopback peers: start-up, name resolution, the
// connect time-out, whole sends, and what Recv gives on close and time-out.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <chrono>
#include <string>
#include <thread>

#include "block_socket.h"
#include "fault_http_server.h"
#include "loopback_listener.h"
#include "resolve_host.h"
#include "winsock_startup.h"

namespace {

// Each test has its own Winsock start and clean-up. Sockets and peers are locals of the test body,
// so they are closed before TearDown ends Winsock.
class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartupWinsock()); }
  void TearDown() override { WSACleanup(); }
};

// A listener whose single accepted connection the test drives directly.
class PlainPeer {
 public:
  explicit PlainPeer(int backlog = SOMAXCONN) {
    m_listener = OpenLoopbackListener(backlog, &m_port);
  }
  // The peer owns both sockets. A test that never calls Accept leaves m_peer invalid, and only the
  // listener is closed.
  ~PlainPeer() {
    if (m_peer != INVALID_SOCKET) closesocket(m_peer);
    closesocket(m_listener);
  }
  // Blocks until a connection is there. The returned socket still belongs to the peer, so the
  // caller must not close it.
  SOCKET Accept() {
    m_peer = accept(m_listener, nullptr, nullptr);
    return m_peer;
  }
  std::uint16_t port() const { return m_port; }

 private:
  SOCKET m_listener;
  SOCKET m_peer = INVALID_SOCKET;
  std::uint16_t m_port = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(SocketTest, ResolvesDottedAddressesNamesAndRefusesTheRest) {
  EXPECT_EQ(ResolveHost("127.0.0.1"), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(ResolveHost("localhost"), htonl(INADDR_LOOPBACK));
  // This address has the same value as INADDR_NONE, so it cannot be told from a failed lookup.
  EXPECT_EQ(ResolveHost("255.255.255.255"), INADDR_NONE);
  EXPECT_EQ(ResolveHost(""), INADDR_NONE);
  // The top-level name invalid is reserved and never resolves.
  EXPECT_EQ(ResolveHost("no-such-host.invalid"), INADDR_NONE);
}

TEST_F(SocketTest, ConnectNeedsACreatedSocketAndDropsItOnFailure) {
  CBlockSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", 80, 1000));
  // Without Create no system call has failed, so the error stays 0; the refused connection below
  // does set one.
  EXPECT_EQ(socket.lastError(), 0);

  ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
  EXPECT_FALSE(socket.Connect("127.0.0.1", UnusedLoopbackPort(), 2000));
  EXPECT_NE(socket.lastError(), 0);
  // A failed Connect also closes the socket, which is why each further attempt in this test begins
  // with Create.
  EXPECT_FALSE(socket.hasSocket());
  EXPECT_FALSE(socket.connected());
  EXPECT_EQ(socket.Send("x", 1, 100), -1);

  // An empty host never connects.
  ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
  EXPECT_FALSE(socket.Connect("", 80, 1000));
  EXPECT_FALSE(socket.hasSocket());

  // A created socket that never connected is closed by Close.
  ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
  EXPECT_TRUE(socket.hasSocket());
  socket.Close();
  EXPECT_FALSE(socket.hasSocket());

  PlainPeer peer;
  ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
  // This succeeds without Accept, because the system completes the handshake for a listening
  // socket by itself.
  EXPECT_TRUE(socket.Connect("localhost", peer.port(), 2000));
  EXPECT_TRUE(socket.connected());
}

TEST_F(SocketTest, ConnectGivesUpAfterItsTimeOut) {
  // A listener whose queue is full leaves further connection attempts hanging.
  PlainPeer peer(1);
  SOCKET fillers[4];
  for (SOCKET& filler : fillers) {
    filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Non-blocking mode makes connect return at once; otherwise a filler that finds the queue full
    // would hang the test itself.
    u_long nonBlocking = 1;
    ioctlsocket(filler, FIONBIO, &nonBlocking);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(peer.port());
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  // Gives the fillers time to occupy the queue before the measured attempt.
  Sleep(200);
  CBlockSocket socket;
  ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
  const auto start = std::chrono::steady_clock::now();
  const bool connected = socket.Connect("127.0.0.1", peer.port(), 500);
  const double seconds = SecondsSince(start);
  // The fillers are closed before the skip, which leaves the function.
  for (SOCKET filler : fillers) closesocket(filler);
  if (connected) GTEST_SKIP() << "the system accepted the connection; no hanging attempt to bound";
  // Far above the 500 ms asked for, so a slow machine passes, yet low enough to show that the
  // attempt is bounded.
  EXPECT_LT(seconds, 3.0);
  EXPECT_EQ(socket.lastError(), WSAETIMEDOUT);
}

TEST_F(SocketTest, SendsEverythingAndRecvReportsCloseAndTimeOut) {
  PlainPeer peer;
  CBlockSocket socket;
  ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.port(), 2000));
  const SOCKET server = peer.Accept();
  ASSERT_NE(server, INVALID_SOCKET);

  // Far more than the socket buffers hold, read slowly by the peer.
  const std::string bytes = PatternBytes(8 * 1024 * 1024, 9);
  std::string arrived;
  // Send needs a reader running beside it: with 8 MiB unread, the buffers would fill and Send
  // would run into its time-out. The first Sleep lets them fill, so Send has to continue after
  // partial writes.
  std::thread reader([&] {
    char piece[65536];
    Sleep(100);
    while (arrived.size() < bytes.size()) {
      const int got = recv(server, piece, sizeof(piece), 0);
      if (got <= 0) break;
      arrived.append(piece, std::size_t(got));
    }
  });
  EXPECT_EQ(socket.Send(bytes.data(), int(bytes.size()), 5000), int(bytes.size()));
  // The thread writes to arrived, so it must have ended before the comparison.
  reader.join();
  // A plain comparison keeps a failure from printing megabytes of data.
  EXPECT_TRUE(arrived == bytes);

  char buffer[16];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(socket.Recv(buffer, sizeof(buffer), 200), -1);
  // Somewhat less than the 200 ms asked for, to allow for coarse timers.
  EXPECT_GE(SecondsSince(start), 0.15);
  EXPECT_NE(socket.lastError(), 0);

  send(server, "ok", 2, 0);
  // Ends only the peer's sending side: the two bytes are still delivered, and after them Recv
  // gives 0 for an orderly close, as opposed to -1 for a time-out or a missing connection.
  shutdown(server, SD_SEND);
  EXPECT_EQ(socket.Recv(buffer, sizeof(buffer), 0), 2);
  EXPECT_EQ(socket.Recv(buffer, sizeof(buffer), 1000), 0);

  const auto closing = std::chrono::steady_clock::now();
  socket.Close();
  // Close is expected to take a moment, at least 45 ms, and not to return at once.
  EXPECT_GE(SecondsSince(closing), 0.045);
  EXPECT_FALSE(socket.connected());
  EXPECT_EQ(socket.Recv(buffer, sizeof(buffer), 100), -1);
}
