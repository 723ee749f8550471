// Round trip to a game server, measured with ICMP echo over a raw socket. The
// server tree's probe threads call PingHost at the same time from many threads;
// every call keeps its state to itself and sends with an identifier of its own.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <cstdint>

constexpr std::int32_t kEchoCount = 10;
constexpr std::uint32_t kEchoWaitMs = 5000;
constexpr std::uint32_t kEchoPauseMs = 50;
constexpr std::int32_t kEchoTimeToLive = 128;
constexpr std::size_t kEchoDataSize = 32;
constexpr std::uint8_t kEchoDataByte = 0x45;
constexpr std::uint32_t kEchoReceiveSize = 65535;

constexpr std::uint8_t kIcmpEchoReply = 0;
constexpr std::uint8_t kIcmpEchoRequest = 8;

// The echo request as sent. Identifier, sequence and checksum are kept in the
// machine's (little-endian) order: the peer echoes them back byte for byte, and
// the checksum does not depend on the byte order.
#pragma pack(push, 1)
struct EchoRequest {
  std::uint8_t type;
  std::uint8_t code;
  std::uint16_t checksum;
  std::uint16_t identifier;
  std::uint16_t sequence;
  std::uint8_t data[kEchoDataSize];
};
#pragma pack(pop)
static_assert(sizeof(EchoRequest) == 40, "echo request is 40 bytes on the wire");

// Average round trip to `host` (an address or a name) in milliseconds over the
// answered echoes of ten; -1 when none was answered or a step failed.
std::int32_t PingHost(const char* host);

// getaddrinfo for `host` with service "0" and `family` as hint; a null host
// gives the wildcard address to bind to. Null after printing the failure on
// standard error. Free the list with freeaddrinfo.
addrinfo* ResolvePingAddress(const char* host, std::int32_t family);

// A fresh echo identifier for one call: calls running at the same time in this
// process never share one (until 65536 calls overlap).
std::uint16_t NextEchoIdentifier();

// Type 8, code 0, the identifier, checksum 0, sequence 0 and the data bytes.
void InitEchoRequest(EchoRequest* request, std::uint16_t identifier);

// Internet checksum (RFC 1071) of `size` bytes, summed as little-endian 16-bit
// words (an odd last byte is padded with zero); store it the same way.
std::uint16_t IcmpChecksum(const void* data, std::size_t size);

// Sets the IPv4 time to live of the socket to 128. -1 (printed on standard
// error) for other families or when the option fails.
std::int32_t SetTtl(SOCKET socket, std::int32_t family);

// One overlapped receive of a raw ICMP socket. The record must stay in place,
// and must not be freed, while a receive is pending.
struct EchoReceive {
  WSAOVERLAPPED overlapped;
  sockaddr_storage from;
  INT fromLength;
  DWORD flags;
  std::uint8_t buffer[kEchoReceiveSize];
};

// Posts one overlapped receive into `receive` (sender length reset first).
// 0 when it completed or is pending; -1 after logging the socket error.
std::int32_t PostEchoReceive(SOCKET socket, EchoReceive* receive);

// True when `datagram` (as a raw IPv4 ICMP socket delivers it, IP header first)
// is the echo reply to our echo: type 0 with our identifier and sequence, sent
// from the address we pinged.
bool IsEchoReplyFor(const std::uint8_t* datagram, std::size_t size, const sockaddr* from,
                    std::int32_t fromLength, const sockaddr* destination, std::uint16_t identifier,
                    std::uint16_t sequence);
