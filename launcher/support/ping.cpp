#include "ping.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "logger.h"

namespace {

constexpr std::size_t kIpv4HeaderMinimum = 20;
constexpr std::size_t kIcmpHeaderSize = 8;
// How long the release waits for a cancelled receive to finish before it
// gives up and leaves the receive record allocated rather than free memory
// that the system may still write into.
constexpr DWORD kCancelledReceiveWaitMs = 5000;

// Everything one call holds; nothing of it is shared with other calls.
struct PingCall {
  addrinfo* destinations = nullptr;
  addrinfo* bindAddress = nullptr;
  const addrinfo* target = nullptr;
  SOCKET socket = INVALID_SOCKET;
  EchoRequest* request = nullptr;
  EchoReceive* receive = nullptr;  // its overlapped event is the call's event
  bool receivePending = false;
  std::uint16_t identifier = 0;
  std::uint16_t sequence = 0;
  std::int32_t answered = 0;
  std::uint32_t roundTripSum = 0;
};

enum class EchoOutcome { kAnswered, kUnanswered, kFailed };

std::uint16_t ReadLittleEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool SameHost(const sockaddr* a, std::int32_t aLength, const sockaddr* b) {
  if (a == nullptr || b == nullptr || a->sa_family != b->sa_family) return false;
  if (a->sa_family == AF_INET) {
    return aLength >= static_cast<std::int32_t>(sizeof(sockaddr_in)) &&
           reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr;
  }
  if (a->sa_family == AF_INET6) {
    return aLength >= static_cast<std::int32_t>(sizeof(sockaddr_in6)) &&
           std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
  }
  return false;
}

// A name may resolve to several families; the echo is built for IPv4, so an
// IPv4 address is taken when there is one.
const addrinfo* ChooseTarget(const addrinfo* destinations) {
  for (const addrinfo* a = destinations; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) return a;
  }
  return destinations;
}

// Waits, for what is left of this echo's wait, until the posted receive
// brings the reply to the echo in flight. Datagrams that are not that reply
// (our own request, other calls' replies, late replies, other ICMP messages)
// are passed over and the receive is posted again.
EchoOutcome AwaitEchoReply(PingCall* call, DWORD start) {
  EchoReceive* receive = call->receive;
  for (;;) {
    if (!call->receivePending) {
      if (PostEchoReceive(call->socket, receive) != 0) return EchoOutcome::kUnanswered;
      call->receivePending = true;
    }
    // The deadline is checked before every wait, so a stream of foreign
    // datagrams cannot hold the call past this echo's wait.
    const DWORD elapsed = GetTickCount() - start;
    const DWORD wait =
        elapsed >= kEchoWaitMs ? WAIT_TIMEOUT : WaitForSingleObject(receive->overlapped.hEvent, kEchoWaitMs - elapsed);
    if (wait == WAIT_TIMEOUT) {
      LogInfo() << L"ping request timed out...";
      return EchoOutcome::kUnanswered;
    }
    if (wait != WAIT_OBJECT_0) {
      LogError() << L"ping WaitForSingleObject failed: " << static_cast<std::uint32_t>(GetLastError());
      return EchoOutcome::kFailed;
    }
    DWORD received = 0;
    DWORD flags = 0;
    const BOOL done = WSAGetOverlappedResult(call->socket, &receive->overlapped, &received, FALSE, &flags);
    const std::int32_t error = done ? 0 : WSAGetLastError();
    WSAResetEvent(receive->overlapped.hEvent);
    if (!done && error == WSA_IO_INCOMPLETE) continue;  // still pending
    call->receivePending = false;
    if (!done) {
      LogError() << L"ping WSAGetOverlappedResult failed: " << error;
      return EchoOutcome::kUnanswered;
    }
    if (IsEchoReplyFor(receive->buffer, received, reinterpret_cast<const sockaddr*>(&receive->from),
                       receive->fromLength, call->target->ai_addr, call->identifier, call->sequence)) {
      return EchoOutcome::kAnswered;
    }
  }
}

// The body of a call: resolve, open, send the ten echoes and wait for
// their replies. 0, or -1 when a step failed.
std::int32_t RunPingCall(const char* host, PingCall* call) {
  call->destinations = ResolvePingAddress(host, AF_UNSPEC);
  if (call->destinations == nullptr) {
    LogError() << L"bad name : " << (host != nullptr ? host : "");
    return -1;
  }
  call->target = ChooseTarget(call->destinations);
  const std::int32_t family = call->target->ai_family;

  call->bindAddress = ResolvePingAddress(nullptr, family);
  if (call->bindAddress == nullptr) {
    LogError() << L"Unable to obtain the bind address!";
    return -1;
  }
  call->socket = WSASocketW(family, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (call->socket == INVALID_SOCKET) {
    LogError() << L"ping create socket failed: " << static_cast<std::int32_t>(WSAGetLastError());
    return -1;
  }
  SetTtl(call->socket, family);

  call->request = static_cast<EchoRequest*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(EchoRequest)));
  if (call->request == nullptr) {
    LogError() << L"ping HeapAlloc failed: " << static_cast<std::uint32_t>(GetLastError());
    return -1;
  }
  call->identifier = NextEchoIdentifier();
  if (family == AF_INET) InitEchoRequest(call->request, call->identifier);

  if (bind(call->socket, call->bindAddress->ai_addr, static_cast<int>(call->bindAddress->ai_addrlen)) ==
      SOCKET_ERROR) {
    LogError() << L"ping bind failed: " << static_cast<std::int32_t>(WSAGetLastError());
    return -1;
  }
  call->receive = new (std::nothrow) EchoReceive();
  if (call->receive == nullptr) {
    LogError() << L"ping HeapAlloc failed: " << static_cast<std::uint32_t>(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  call->receive->overlapped.hEvent = WSACreateEvent();
  if (call->receive->overlapped.hEvent == WSA_INVALID_EVENT) {
    call->receive->overlapped.hEvent = nullptr;
    LogError() << L"ping WSACreateEvent failed: " << static_cast<std::int32_t>(WSAGetLastError());
    return -1;
  }

  for (std::int32_t i = 0; i < kEchoCount; ++i) {
    if (family == AF_INET) {
      // The tick count as sequence, made to differ from the echo before so a
      // late reply to that one is never taken for this one's.
      std::uint16_t sequence = static_cast<std::uint16_t>(GetTickCount());
      if (i != 0 && sequence == call->sequence) ++sequence;
      call->sequence = sequence;
      call->request->sequence = sequence;
      call->request->checksum = 0;
      call->request->checksum = IcmpChecksum(call->request, sizeof(EchoRequest));
    }
    const DWORD start = GetTickCount();
    if (sendto(call->socket, reinterpret_cast<const char*>(call->request), sizeof(EchoRequest), 0,
               call->target->ai_addr, static_cast<int>(call->target->ai_addrlen)) == SOCKET_ERROR) {
      LogError() << L"ping sendto failed: " << static_cast<std::int32_t>(WSAGetLastError());
      return -1;
    }
    const EchoOutcome outcome = AwaitEchoReply(call, start);
    if (outcome == EchoOutcome::kFailed) return -1;
    if (outcome == EchoOutcome::kAnswered) {
      ++call->answered;
      call->roundTripSum += GetTickCount() - start;
    }
    Sleep(kEchoPauseMs);
  }
  return 0;
}

// Frees what the call acquired, whichever step it stopped at.
void ReleasePingCall(PingCall* call) {
  if (call->destinations != nullptr) freeaddrinfo(call->destinations);
  if (call->bindAddress != nullptr) freeaddrinfo(call->bindAddress);
  if (call->socket != INVALID_SOCKET) closesocket(call->socket);
  if (call->receive != nullptr) {
    HANDLE event = call->receive->overlapped.hEvent;
    // Closing the socket cancels a pending receive; the system writes into
    // the record until the cancellation completes.
    bool settled = !call->receivePending || WaitForSingleObject(event, kCancelledReceiveWaitMs) == WAIT_OBJECT_0;
    if (settled) {
      if (event != nullptr) WSACloseEvent(event);
      delete call->receive;
    }
  }
  if (call->request != nullptr) HeapFree(GetProcessHeap(), 0, call->request);
}

}  // namespace

std::int32_t PingHost(const char* host) {
  WSADATA data;
  const int started = WSAStartup(MAKEWORD(2, 2), &data);
  if (started != 0) {
    LogError() << L"WSAStartup() failed: " << static_cast<std::int32_t>(started);
    return -1;
  }
  PingCall call;
  const std::int32_t result = RunPingCall(host, &call);
  ReleasePingCall(&call);
  WSACleanup();
  if (result == -1 || call.answered == 0) return -1;
  return static_cast<std::int32_t>(call.roundTripSum) / call.answered;
}

std::uint16_t NextEchoIdentifier() {
  static std::atomic<std::uint32_t> next{GetCurrentProcessId()};
  return static_cast<std::uint16_t>(next.fetch_add(1));
}

addrinfo* ResolvePingAddress(const char* host, std::int32_t family) {
  addrinfo hints{};
  hints.ai_family = family;
  if (host == nullptr) hints.ai_flags = AI_PASSIVE;
  addrinfo* result = nullptr;
  const int rc = getaddrinfo(host, "0", &hints, &result);
  if (rc != 0) {
    std::fprintf(stderr, "Invalid address %s, getaddrinfo failed: %d\n", host != nullptr ? host : "(null)", rc);
    return nullptr;
  }
  return result;
}

void InitEchoRequest(EchoRequest* request, std::uint16_t identifier) {
  request->type = kIcmpEchoRequest;
  request->code = 0;
  request->identifier = identifier;
  request->checksum = 0;
  request->sequence = 0;
  std::memset(request->data, kEchoDataByte, sizeof(request->data));
}

std::uint16_t IcmpChecksum(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    sum += ReadLittleEndian16(bytes + i);
    sum = (sum >> 16) + (sum & 0xFFFF);  // folding as it goes keeps any length in 32 bits
  }
  if (size % 2 != 0) sum += bytes[size - 1];
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<std::uint16_t>(~sum);
}

std::int32_t SetTtl(SOCKET socket, std::int32_t family) {
  int rc = SOCKET_ERROR;
  if (family == AF_INET) {
    const int ttl = kEchoTimeToLive;
    rc = setsockopt(socket, IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&ttl), sizeof(ttl));
  }
  if (rc == SOCKET_ERROR) {
    std::fprintf(stderr, "SetTtl: setsockopt failed: %d\n", WSAGetLastError());
    return -1;
  }
  return 0;
}

std::int32_t PostEchoReceive(SOCKET socket, EchoReceive* receive) {
  WSABUF buffer;
  buffer.buf = reinterpret_cast<char*>(receive->buffer);
  buffer.len = kEchoReceiveSize;
  receive->fromLength = sizeof(receive->from);
  receive->flags = 0;
  DWORD received = 0;
  const int rc = WSARecvFrom(socket, &buffer, 1, &received, &receive->flags,
                             reinterpret_cast<sockaddr*>(&receive->from), &receive->fromLength,
                             &receive->overlapped, nullptr);
  if (rc == SOCKET_ERROR) {
    const std::int32_t error = WSAGetLastError();
    if (error != WSA_IO_PENDING) {
      LogError() << L"WSARecvFrom failed: " << error;
      return -1;
    }
  }
  return 0;
}

bool IsEchoReplyFor(const std::uint8_t* datagram, std::size_t size, const sockaddr* from,
                    std::int32_t fromLength, const sockaddr* destination, std::uint16_t identifier,
                    std::uint16_t sequence) {
  if (datagram == nullptr || size < kIpv4HeaderMinimum || (datagram[0] >> 4) != 4) return false;
  const std::size_t headerSize = static_cast<std::size_t>(datagram[0] & 0x0F) * 4;
  if (headerSize < kIpv4HeaderMinimum || size < headerSize + kIcmpHeaderSize) return false;
  const std::uint8_t* icmp = datagram + headerSize;
  return icmp[0] == kIcmpEchoReply && ReadLittleEndian16(icmp + 4) == identifier &&
         ReadLittleEndian16(icmp + 6) == sequence && SameHost(from, fromLength, destination);
}
