/*
 * Carries out the share operations: it obtains a serial number from the server, builds a share
 * link from it, and queries or submits under that serial, handing the outcome to the sink. Init
 * must first have built the link and the encryptor wrapper. A network call goes through
 * EnsureConnected, which connects and takes the session values from the server's greeting, then
 * ExchangeMessage, which sends one request and leaves the answer in m_reply. RequestShareUrl
 * stores the channel and serial that later calls use. One set of buffers serves every exchange, so
 * calls must not overlap.
 */
#include "selvant_agent.h"

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "bounded_text.h"
#include "frame_receive.h"

namespace {

constexpr std::uint32_t kDeleteMemory = 1;
constexpr int kShareLinkCapacity = 128;
constexpr DWORD kConnectRetryPauseMs = 200;

// Widened before multiplying: 3,000,000 seconds make 3,000,000,000 ms, more than a signed 32-bit
// value holds.
std::int64_t SecondsToMs(std::int32_t seconds) { return static_cast<std::int64_t>(seconds) * 1000; }

// The text needs no terminator, since only `length` bytes are compared. An empty marker matches at
// once.
bool ContainsText(const char* text, std::size_t length, const char* marker) {
  const std::size_t markerLength = std::strlen(marker);
  if (markerLength > length) return false;
  for (std::size_t i = 0; i + markerLength <= length; ++i)
    if (std::memcmp(text + i, marker, markerLength) == 0) return true;
  return false;
}

}  // namespace

CSelvant::CSelvant(const char* baseDirectory) {
  std::memset(&m_settings, 0, sizeof m_settings);
  std::memset(m_sendBuffer, 0, sizeof m_sendBuffer);
  std::memset(m_receiveBuffer, 0, sizeof m_receiveBuffer);
  std::memset(&m_reply, 0, sizeof m_reply);
  std::memset(m_replyText, 0, sizeof m_replyText);
  CopyBoundedText(m_baseDirectory, sizeof m_baseDirectory, baseDirectory);
}

CSelvant::~CSelvant() { DestroyConnectionParts(); }

void CSelvant::DestroyConnectionParts() {
  // The encryptor goes first, then the link with its connection.
  delete m_cryptWrap;
  m_cryptWrap = nullptr;
  delete m_link;
  m_link = nullptr;
}

void* CSelvant::DeletingDestructor(std::uint32_t flags) {
  if (flags & kDeleteMemory) {
    delete this;
  } else {
    this->~CSelvant();
  }
  return this;
}

void CSelvant::Release() { delete this; }

// Without an encryptor the link is destroyed too, so later requests report no connection. If only
// the settings fail, both parts stay but num is 0, and RequestShareUrl refuses every channel.
bool CSelvant::Init() {
  // A second Init starts again from nothing.
  DestroyConnectionParts();
  m_serverAddress = 0;
  std::memset(&m_settings, 0, sizeof m_settings);

  m_link = new (std::nothrow) CTcpLink;
  char cryptPath[260];
  char iniPath[260];
  std::snprintf(cryptPath, sizeof cryptPath, "%s/crypt.dll", m_baseDirectory);
  std::snprintf(iniPath, sizeof iniPath, "%s/selvant.ini", m_baseDirectory);
  if (m_link != nullptr) m_cryptWrap = new (std::nothrow) CCryptWrap(cryptPath);
  if (m_cryptWrap == nullptr || !m_cryptWrap->HasEncryptor()) {
    DestroyConnectionParts();
    return false;
  }
  return ReadSelvantSettings(iniPath, &m_settings);
}

// Null detaches the sink; requests then return kSelvantNoSink without contacting the server.
bool CSelvant::SetSink(ISelvantSink* sink) {
  m_sink = sink;
  return m_sink != nullptr;
}

void CSelvant::Disconnect() { CloseConnection(); }

void CSelvant::CloseConnection() {
  if (m_link != nullptr) m_link->Close();
}

// Returns 1 for the success marker, 3 for an error marker or unusable input, and 2 when no marker
// is found. The success marker is tried first, so it wins on a page holding both. The channel is
// the one last accepted by RequestShareUrl; it is checked again because a later Init may have
// lowered num.
int CSelvant::CheckPageText(const char* text, int length) {
  if (text == nullptr || length <= 0) return 3;
  if (m_currentChannel < 1 || m_currentChannel > m_settings.num) return 3;
  const std::size_t searched = strnlen(text, static_cast<std::size_t>(length));
  if (ContainsText(text, searched, m_settings.pok)) return 1;
  if (ContainsText(text, searched, m_settings.perr)) return 3;
  if (ContainsText(text, searched, m_settings.channels[m_currentChannel].kerr)) return 3;
  return 2;
}

int CSelvant::RequestShareUrl(int channel) {
  char link[kShareLinkCapacity] = {};
  int length = 0;
  if (m_sink == nullptr) {
    CloseConnection();
    return kSelvantNoSink;
  }

  // Stands for a channel outside 1..num and for one without an owner; neither replaces
  // m_currentChannel.
  int result = kSelvantBadChannel;
  if (!HasConnectionParts()) {
    result = kSelvantNoConnection;
  } else if (channel >= 1 && channel <= m_settings.num &&
             m_settings.channels[channel].owner[0] != '\0') {
    m_currentChannel = channel;
    const std::uint64_t now = GetTickCount64();
    // With interval 300, a serial stamped at tick 1,000,000 is reused up to 1,299,999 and
    // requested anew from 1,300,000. Reuse needs no connection at all.
    const bool serialFresh =
        m_serial != 0 && now - m_serialTimeMs < static_cast<std::uint64_t>(SecondsToMs(m_settings.interval));
    if (serialFresh) {
      result = kSelvantSuccess;
    } else if (!EnsureConnected()) {
      result = kSelvantNoConnection;
    } else {
      ShareMessage request = NewRequest(kMessageSerialRequest);
      if (!ExchangeMessage(request)) {
        result = kSelvantNoConnection;
      } else {
        // A reply of 0 also overwrites the old serial, so the next request asks the server again.
        m_serial = m_reply.payload.serial.serial;
        if (m_serial == 0) {
          result = kSelvantExchangeFailed;
        } else {
          // Stamped after the exchange, so time spent connecting and waiting does not shorten the
          // reuse period.
          m_serialTimeMs = GetTickCount64();
          m_serialServerAddress = m_serverAddress;
          result = kSelvantSuccess;
        }
      }
    }
    // A link that would not fit is a failure, never a cut link.
    if (result == kSelvantSuccess && !BuildShareLink(link, &length))
      result = kSelvantExchangeFailed;
  }

  CloseConnection();
  return m_sink->OnShareUrl(result, link, length);
}

bool CSelvant::BuildShareLink(char* link, int* length) const {
  // The address is in network byte order, so its bytes in memory are already the dotted parts from
  // left to right.
  const auto* address = reinterpret_cast<const std::uint8_t*>(&m_serialServerAddress);
  char dotted[16];
  std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", address[0], address[1], address[2],
                address[3]);
  const int written = std::snprintf(link, kShareLinkCapacity, "%s?sn=%" PRIu64 "&type=%s&game=%d&ip=%s",
                                    m_settings.mkurl, m_serial,
                                    m_settings.channels[m_currentChannel].owner,
                                    static_cast<int>(m_settings.id), dotted);
  // snprintf returns the length the whole link needs, without the terminator: 127 characters fit,
  // 128 are refused. Clearing the buffer keeps the cut link from reaching the sink.
  if (written < 0 || written >= kShareLinkCapacity) {
    std::memset(link, 0, kShareLinkCapacity);
    *length = 0;
    return false;
  }
  *length = written;
  return true;
}

// Asks about the serial from the last RequestShareUrl. After a completed exchange the connection
// stays open for the next call, unlike in the other two requests.
int CSelvant::QueryShare() {
  if (m_sink == nullptr) return kSelvantNoSink;
  ClearReplyText();
  int result;
  if (!EnsureConnected()) {
    result = kSelvantNoConnection;
  } else {
    ShareMessage request = NewRequest(kMessageQuery);
    request.payload.serial.serial = m_serial;
    if (!ExchangeMessage(request)) {
      CloseConnection();
      result = kSelvantExchangeFailed;
    } else {
      result = TakeReplyResult();
    }
  }
  return m_sink->OnQueryResult(result, m_replyText, m_replyLength);
}

int CSelvant::SubmitShare(const char* text1, const char* text2) {
  if (m_sink == nullptr) {
    CloseConnection();
    return kSelvantNoSink;
  }
  ClearReplyText();
  int result;
  if (!EnsureConnected()) {
    result = kSelvantNoConnection;
  } else {
    ShareMessage request = NewRequest(kMessageSubmit);
    SubmitPayload& submit = request.payload.submit;
    submit.serial = m_serial;
    // Both texts are needed: if either is null, both fields stay zeroed and flag 1 marks the
    // submission as having none.
    if (text1 != nullptr && text2 != nullptr) {
      CopyBoundedText(submit.text1, sizeof submit.text1, text1);
      CopyBoundedText(submit.text2, sizeof submit.text2, text2);
      submit.flag = 0;
    } else {
      submit.flag = 1;
    }
    result = ExchangeMessage(request) ? TakeReplyResult() : kSelvantExchangeFailed;
  }
  CloseConnection();
  return m_sink->OnSubmitResult(result, m_replyText, m_replyLength);
}

// Keeps the text of an earlier call from reaching the sink when this one fails.
void CSelvant::ClearReplyText() {
  std::memset(m_replyText, 0, sizeof m_replyText);
  m_replyLength = 0;
}

int CSelvant::TakeReplyResult() {
  // The server's code is passed on unchanged, so the sink can receive values outside
  // SelvantResult.
  const int result = static_cast<int>(m_reply.payload.result.resultCode);
  if (result == kSelvantSuccess)
    m_replyLength = static_cast<int>(
        CopyBoundedText(m_replyText, sizeof m_replyText, m_reply.payload.result.text));
  return result;
}

ShareMessage CSelvant::NewRequest(std::uint8_t type) const {
  ShareMessage message;
  std::memset(&message, 0, sizeof message);
  message.type = type;
  return message;
}

// An open connection is reused as it is, with its session values. Otherwise a cached address is
// tried alone, and only after it fails does the next call resolve the host again. An address that
// accepted the connection stays cached even when its greeting fails.
bool CSelvant::EnsureConnected() {
  if (!HasConnectionParts()) return false;
  if (m_link->IsConnected()) return true;
  if (m_settings.overdue <= 0) return false;

  if (m_serverAddress != 0) {
    if (ConnectWithinWindow(m_serverAddress)) return ReadGreeting();
    // The cached address stopped answering: look the host up next time.
    m_serverAddress = 0;
    return false;
  }

  // No host, or a host marked off with a leading 0, means no server.
  if (m_settings.host[0] == '\0' || m_settings.host[0] == '0') return false;
  const hostent* found = gethostbyname(m_settings.host);
  if (found == nullptr || found->h_addrtype != AF_INET || found->h_length != 4) return false;
  for (char** entry = found->h_addr_list; *entry != nullptr; ++entry) {
    std::uint32_t address;
    std::memcpy(&address, *entry, sizeof address);
    m_serverAddress = address;
    // Each address gets a full window: with overdue 5, three silent addresses can hold the caller
    // for about 15 seconds. The first to accept ends the search, whatever its greeting brings.
    if (ConnectWithinWindow(address)) return ReadGreeting();
  }
  m_serverAddress = 0;
  return false;
}

// Retries until the window closes, giving each attempt only the time left. With overdue 5, an
// attempt failing at 4.9 s is followed by the pause, and the loop then ends at about 5.1 s without
// another try.
bool CSelvant::ConnectWithinWindow(std::uint32_t address) {
  const std::int64_t windowMs = SecondsToMs(m_settings.overdue);
  const ULONGLONG start = GetTickCount64();
  const auto port = static_cast<std::uint16_t>(m_settings.port);
  for (;;) {
    const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount64() - start);
    if (elapsed >= windowMs) return false;
    if (m_link->Connect(address, port, windowMs - elapsed) == 0) return true;
    if (static_cast<std::int64_t>(GetTickCount64() - start) >= windowMs) return false;
    Sleep(kConnectRetryPauseMs);
  }
}

// Must run once, directly after connecting: the greeting arrives unencrypted and supplies the
// starting session values for both directions, without which no later frame can be encrypted or
// decrypted.
bool CSelvant::ReadGreeting() {
  m_link->SetTimeout(m_settings.overdue);
  std::memset(&m_reply, 0, sizeof m_reply);
  int capacity = sizeof m_reply;
  std::uint8_t type = 0;
  // Anything but a whole type 1 greeting leaves the stream unusable.
  if (!ReceiveFrame(*m_link, m_receiveBuffer, kMaxFrameLength, &m_receiveLength) ||
      UnpackMessage(m_receiveBuffer, m_receiveLength, &m_reply, &capacity, &type) != kCodecOk ||
      type != kMessageGreeting) {
    m_link->Close();
    return false;
  }
  m_sendValue = SessionValueFromGreeting(m_reply.payload.greeting.firstValue);
  m_receiveValue = SessionValueFromGreeting(m_reply.payload.greeting.secondValue);
  return true;
}

bool CSelvant::ExchangeMessage(ShareMessage& message) {
  message.channel = static_cast<std::uint16_t>(m_currentChannel);
  // Advances even when the exchange fails, and wraps from 65535 to 0.
  message.sequence = m_sequence++;
  message.serverId = static_cast<std::uint8_t>(m_settings.id);

  // Goes in as the buffer's capacity and comes back as the frame's length. A packing failure
  // returns before encryption, so the session value and the connection stay usable.
  m_sendLength = kMaxFrameLength;
  if (PackMessage(&message, m_sendBuffer, &m_sendLength) != kCodecOk) return false;
  // The two length bytes stay readable because the receiver needs them to find the frame's end; of
  // a 40-byte frame, 38 are encrypted.
  m_cryptWrap->Encrypt(m_sendLength - 2, m_sendBuffer + 2, &m_sendValue);
  if (m_link->SendAll(m_sendBuffer, m_sendLength) != 0) {
    m_link->Close();
    return false;
  }

  m_link->SetTimeout(m_settings.overdue);
  if (!ReceiveFrame(*m_link, m_receiveBuffer, kMaxFrameLength, &m_receiveLength)) {
    m_link->Close();
    return false;
  }
  // Decrypting moves m_receiveValue on, so each reply must pass through here once and in order of
  // arrival.
  m_cryptWrap->Decrypt(m_receiveLength - 2, m_receiveBuffer + 2, &m_receiveValue);

  std::memset(&m_reply, 0, sizeof m_reply);
  int capacity = sizeof m_reply;
  std::uint8_t type = 0;
  // A reply whose payload runs short still counts, with the fields it held;
  // a reply of another type than the request's answers nothing.
  UnpackMessage(m_receiveBuffer, m_receiveLength, &m_reply, &capacity, &type);
  if (type != ExpectedReplyType(message.type)) {
    m_link->Close();
    return false;
  }
  return true;
}
