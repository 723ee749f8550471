/*
 * Checks ICMP echo probing from the bottom up: first the checksum arithmetic, then the request
 * layout and the rule for accepting a reply, and last real probes over sockets. The first groups
 * work on byte arrays built by hand, so they need no network and no rights. Tests that open a raw
 * socket or expect an answer from loopback first ask RawSocketUnavailable and skip themselves with
 * its reason. Expected checksums are written in network order, and WireOrder converts the computed
 * ones to match.
 */
#include "ping.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint16_t StoredChecksum(const std::vector<std::uint8_t>& bytes) {
  return IcmpChecksum(bytes.data(), bytes.size());
}

// The checksum as it lies on the wire (stored little-endian, read in network order).
std::uint16_t WireOrder(std::uint16_t stored) {
  // Swaps the two bytes: a stored 0xDA7F lies in memory as 7F DA and becomes 0x7FDA.
  return static_cast<std::uint16_t>((stored >> 8) | (stored << 8));
}

TEST(IcmpChecksum, Vectors) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint16_t wire;  // the checksum in network order
  };
  // Identifier 0x1234 and sequence 0xBEEF lie low byte first, and the checksum field is zero while
  // summing. With the 32 data bytes the big-endian words add up to 0x58020, which folds to 0x8025
  // and inverts to 0x7FDA.
  std::vector<std::uint8_t> request = {8, 0, 0, 0, 0x34, 0x12, 0xEF, 0xBE};
  request.insert(request.end(), 32, 0x45);
  const Case cases[] = {
      {"RFC 1071 example", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},
      {"odd length pads with zero", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6}, 0x2304},
      {"IPv4 header", {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11, 0x00, 0x00, 0xC0, 0xA8, 0x00,
                       0x01, 0xC0, 0xA8, 0x00, 0xC7},
       0xB861},
      {"echo request id 0x1234 sequence 0xBEEF", request, 0x7FDA},
      {"nothing", {}, 0xFFFF},
      {"carries fold twice", std::vector<std::uint8_t>(40, 0xFF), 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.wire, WireOrder(StoredChecksum(c.bytes)));
  }
}

TEST(EchoRequest, LayoutAndChecksumVerifies) {
  EchoRequest request;
  // Garbage in every byte exposes any field that InitEchoRequest leaves unset.
  std::memset(&request, 0xCC, sizeof(request));
  InitEchoRequest(&request, 0x1234);
  request.sequence = 0xBEEF;
  // The checksum covers the whole record, so it comes after the sequence is set. Its own field
  // must be zero at this point, or the result would differ from the expected 7F DA.
  request.checksum = IcmpChecksum(&request, sizeof(request));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&request);
  const std::uint8_t head[8] = {8, 0, 0x7F, 0xDA, 0x34, 0x12, 0xEF, 0xBE};
  EXPECT_EQ(0, std::memcmp(head, bytes, sizeof(head)));
  for (std::size_t i = 8; i < sizeof(request); ++i) EXPECT_EQ(0x45, bytes[i]) << i;
  // A receiver summing the request with its checksum gets zero.
  EXPECT_EQ(0, IcmpChecksum(&request, sizeof(request)));
}

TEST(EchoRequest, IdentifiersDifferPerCall) {
  const std::uint16_t first = NextEchoIdentifier();
  const std::uint16_t second = NextEchoIdentifier();
  EXPECT_NE(first, second);
}

sockaddr_in Address(const char* dotted) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // inet_addr already returns network byte order, so no swap is needed.
  address.sin_addr.s_addr = inet_addr(dotted);
  return address;
}

// A datagram as a raw IPv4 ICMP socket delivers it: IP header, then ICMP.
std::vector<std::uint8_t> Datagram(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence,
                                   std::uint8_t headerWords = 5) {
  // The IPv4 header length counts 32-bit words: 5 gives 20 bytes, and 7 gives 28, which leaves 8
  // bytes for options.
  const std::size_t header = headerWords * 4u;
  std::vector<std::uint8_t> bytes(header + 8 + kEchoDataSize, kEchoDataByte);
  // Both headers are cleared and only the data keeps its fill byte. The source address inside the
  // IP header stays zero, so the sender is known only from the address passed beside the datagram.
  std::fill(bytes.begin(), bytes.begin() + header + 8, 0);
  // The high half of the byte is version 4, the low half the header length, so the default is
  // 0x45.
  bytes[0] = static_cast<std::uint8_t>(0x40 | headerWords);
  bytes[9] = IPPROTO_ICMP;
  bytes[header] = type;
  // Identifier and sequence are written low byte first, as in the request.
  bytes[header + 4] = static_cast<std::uint8_t>(identifier);
  bytes[header + 5] = static_cast<std::uint8_t>(identifier >> 8);
  bytes[header + 6] = static_cast<std::uint8_t>(sequence);
  bytes[header + 7] = static_cast<std::uint8_t>(sequence >> 8);
  return bytes;
}

TEST(EchoReply, MatchesOnlyTheReplyToThisCallsEcho) {
  const sockaddr_in server = Address("10.1.2.3");
  const sockaddr_in other = Address("10.1.2.4");
  const std::uint16_t id = 0x4242;
  const std::uint16_t seq = 0x1001;
  std::vector<std::uint8_t> tooShort = Datagram(0, id, seq);
  // One byte short of a 20-byte IP header plus the 8-byte ICMP header.
  tooShort.resize(20 + 7);
  std::vector<std::uint8_t> notIpv4 = Datagram(0, id, seq);
  // Version 6 with the length still 5 words, so only the version can cause the rejection.
  notIpv4[0] = 0x65;
  std::vector<std::uint8_t> badHeaderLength = Datagram(0, id, seq);
  // Version 4 with 4 words, a 16-byte header, below the IPv4 minimum of 20.
  badHeaderLength[0] = 0x44;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> datagram;
    const sockaddr_in* from;
    bool matches;
  };
  const Case cases[] = {
      {"the reply", Datagram(0, id, seq), &server, true},
      {"the reply after IP options", Datagram(0, id, seq, 7), &server, true},
      {"our own request", Datagram(8, id, seq), &server, false},
      {"destination unreachable", Datagram(3, id, seq), &server, false},
      {"foreign identifier", Datagram(0, id + 1, seq), &server, false},
      {"stale sequence", Datagram(0, id, seq - 40), &server, false},
      {"other source", Datagram(0, id, seq), &other, false},
      {"cut inside the ICMP header", tooShort, &server, false},
      {"not IPv4", notIpv4, &server, false},
      {"IP header shorter than 20 bytes", badHeaderLength, &server, false},
      {"nothing", {}, &server, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.matches, IsEchoReplyFor(c.datagram.data(), c.datagram.size(),
                                        reinterpret_cast<const sockaddr*>(c.from), sizeof(sockaddr_in),
                                        reinterpret_cast<const sockaddr*>(&server), id, seq));
  }
  // A sender address shorter than an IPv4 address never matches.
  const std::vector<std::uint8_t> reply = Datagram(0, id, seq);
  // The address itself is the right one; only the stated length of 4 makes it unusable.
  EXPECT_FALSE(IsEchoReplyFor(reply.data(), reply.size(), reinterpret_cast<const sockaddr*>(&server), 4,
                              reinterpret_cast<const sockaddr*>(&server), id, seq));
}

// Why a raw ICMP socket cannot be opened here, or empty when it can.
std::string RawSocketUnavailable() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return "WSAStartup failed";
  SOCKET s = WSASocketW(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  std::string reason;
  if (s == INVALID_SOCKET) {
    // The error code is read before closing or cleanup calls can replace it.
    reason = "raw ICMP socket not available (socket error " + std::to_string(WSAGetLastError()) +
             "; the probe needs administrator rights, or root under Wine)";
  } else {
    closesocket(s);
  }
  // Balances the successful WSAStartup on both paths, whether or not the socket opened.
  WSACleanup();
  return reason;
}

TEST(PingHost, LoopbackAnswers) {
  const std::string unavailable = RawSocketUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const DWORD start = GetTickCount();
  const std::int32_t roundTrip = PingHost("127.0.0.1");
  // Unsigned subtraction stays right even if the tick counter wraps between the two readings.
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(roundTrip, 0);
  EXPECT_LT(roundTrip, 1000);
  EXPECT_LT(took, 2000u);
}

// Every socket of the process sees every echo and reply; each call must take
// only the replies to its own echoes, so all calls still see answers.
TEST(PingHost, ParallelCallsTakeOnlyTheirOwnReplies) {
  const std::string unavailable = RawSocketUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  // A negative start value makes the final check fail for any slot its thread did not fill.
  std::int32_t results[4] = {-3, -3, -3, -3};
  std::vector<std::thread> threads;
  // Each thread writes only its own array element, so the results need no lock; they are read
  // after all joins.
  for (std::int32_t& result : results) threads.emplace_back([&result] { result = PingHost("127.0.0.1"); });
  for (std::thread& t : threads) t.join();
  for (std::int32_t result : results) EXPECT_GE(result, 0);
}

// The probe frees its receive record only after a pending receive has ended;
// closing the socket must end it promptly, or every unanswered probe would
// stall in its release.
TEST(PostEchoReceive, ClosingTheSocketEndsAPendingReceive) {
  const std::string unavailable = RawSocketUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  SOCKET s = WSASocketW(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  ASSERT_NE(INVALID_SOCKET, s);
  sockaddr_in any = Address("0.0.0.0");
  // Nothing is sent on this socket, so no send would bind it implicitly; it gets its local address
  // here, before the receive is posted.
  ASSERT_EQ(0, bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof(any)));
  // The pending receive refers to this record and its event, so both must outlive closesocket; the
  // event is closed only after the wait.
  auto receive = std::make_unique<EchoReceive>();
  // The event starts unsignalled, so the wait below cannot succeed merely because of its initial
  // state.
  receive->overlapped.hEvent = WSACreateEvent();
  ASSERT_EQ(0, PostEchoReceive(s, receive.get()));
  closesocket(s);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(receive->overlapped.hEvent, 2000));
  WSACloseEvent(receive->overlapped.hEvent);
  WSACleanup();
}

// The .invalid top-level domain is reserved and never resolves. The failure comes before any echo
// is needed, so this test runs without the raw socket check.
TEST(PingHost, NameThatDoesNotResolveFailsAtOnce) {
  const DWORD start = GetTickCount();
  EXPECT_EQ(-1, PingHost("no-such-server.invalid"));
  EXPECT_LT(GetTickCount() - start, 2000u);
}

}  // namespace
