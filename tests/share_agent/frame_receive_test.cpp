// Receiving one frame: lengths out of bounds are refused before anything past
// the buffer could be written; short and cut frames fail.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame_receive.h"
#include "scripted_share_server.h"
#include "share_message.h"
#include "tcp_link.h"

namespace {

// Both members are byte arrays, so no padding lies between them and the first byte written past
// kMaxFrameLength lands in canary.
struct GuardedBuffer {
  std::uint8_t frame[kMaxFrameLength];
  std::uint8_t canary[256];
};

// The first two bytes hold the length, low byte first: 20000 is 0x4E20, stored as 0x20, 0x4E. The
// sent size is separate so that a frame can be cut short; it must be at least 2.
std::vector<std::uint8_t> FrameOfLength(int declared, int sent) {
  std::vector<std::uint8_t> bytes(sent, 0x5A);
  bytes[0] = static_cast<std::uint8_t>(declared);
  bytes[1] = static_cast<std::uint8_t>(declared >> 8);
  return bytes;
}

struct ReceiveCase {
  const char* name;
  int declared;
  int sent;
  bool closeAfter;
  bool expected;
};

TEST(FrameReceive, AcceptsOnlyWholeFramesWithinTheBuffer) {
  const ReceiveCase cases[] = {
      {"header only", 8, 8, false, true},
      {"largest frame", kMaxFrameLength, kMaxFrameLength, false, true},
      {"length 20000", 20000, 20000, false, false},
      {"one byte too long", kMaxFrameLength + 1, kMaxFrameLength + 1, false, false},
      {"below the header", 7, 7, false, false},
      {"length 2", 2, 2, false, false},
      {"server closes mid-frame", 100, 40, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = FrameOfLength(c.declared, c.sent);
    const bool closeAfter = c.closeAfter;
    // When closeAfter is false the server keeps the connection open until the agent closes it, so
    // a refusal must come from the length and not from a lost connection.
    ScriptedShareServer server({[&bytes, closeAfter](ShareServerConnection& connection) {
      connection.SendBytes(bytes);
      if (!closeAfter) connection.WaitForAgentClose();
    }});
    CTcpLink link;
    link.SetTimeout(1);
    ASSERT_EQ(link.Connect(htonl(INADDR_LOOPBACK), server.port(), 2000), 0);

    // The buffer is static and shared by the cases, so it is refilled each round. Without the
    // zeroing, 0x5A bytes left by an earlier frame could make the last-byte check pass.
    static GuardedBuffer buffer;
    std::memset(&buffer, 0, sizeof buffer);
    std::memset(buffer.canary, 0xC5, sizeof buffer.canary);
    int length = -1;
    EXPECT_EQ(ReceiveFrame(link, buffer.frame, kMaxFrameLength, &length), c.expected);
    if (c.expected) {
      EXPECT_EQ(length, c.declared);
      // Looking at the last byte shows that the frame arrived to its end: for the 8-byte case this
      // is frame[7], well past the two length bytes.
      EXPECT_EQ(buffer.frame[length - 1], 0x5A);
    }
    for (std::uint8_t byte : buffer.canary) ASSERT_EQ(byte, 0xC5) << "written past the buffer";
    link.Close();
  }
}

TEST(FrameReceive, TimeOutGivesUpWithoutAFrame) {
  ScriptedShareServer server({[](ShareServerConnection& connection) {
    connection.SendBytes({20, 0, 1, 2});  // 4 of 20 bytes, then silence
    connection.WaitForAgentClose();
  }});
  CTcpLink link;
  link.SetTimeout(1);
  ASSERT_EQ(link.Connect(htonl(INADDR_LOOPBACK), server.port(), 2000), 0);
  std::uint8_t buffer[kMaxFrameLength];
  int length = -1;
  EXPECT_FALSE(ReceiveFrame(link, buffer, kMaxFrameLength, &length));
  // A failed receive leaves the caller's length as it was, so the starting -1 survives even though
  // the two length bytes did arrive.
  EXPECT_EQ(length, -1);
}

TEST(TcpLink, RefusesMissingAddressOrPortAndReportsRefusal) {
  CTcpLink link;
  // A zero address or port gives -1, while a usable address that nobody listens on gives -3, so
  // callers can tell bad arguments from a refused connection.
  EXPECT_EQ(link.Connect(0, 80, 1000), -1);
  EXPECT_EQ(link.Connect(htonl(INADDR_LOOPBACK), 0, 1000), -1);
  EXPECT_EQ(link.Connect(htonl(INADDR_LOOPBACK), UnusedLoopbackPort(), 1000), -3);
  EXPECT_FALSE(link.IsConnected());
  std::uint8_t byte = 0;
  EXPECT_EQ(link.SendAll(&byte, 1), -1);
  EXPECT_EQ(link.ReceiveExact(&byte, 1), -1);
}

TEST(TcpLink, ZeroTimeOutReceivesNothingAtOnce) {
  ScriptedShareServer server({[](ShareServerConnection& connection) { connection.WaitForAgentClose(); }});
  CTcpLink link;
  link.SetTimeout(0);
  ASSERT_EQ(link.Connect(htonl(INADDR_LOOPBACK), server.port(), 2000), 0);
  std::uint8_t byte = 0;
  // 0 means that nothing arrived in time; -1 is the answer on a link without connection. Running
  // out of time leaves the link connected.
  EXPECT_EQ(link.ReceiveExact(&byte, 1), 0);
  EXPECT_TRUE(link.IsConnected());
}

}  // namespace
