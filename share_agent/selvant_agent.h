// The share agent: settings, share link, query and submit over the share
// server's framed, encrypted protocol. Every call runs on the caller's thread.
#pragma once

#include <cstdint>

#include "crypt_wrap.h"
#include "selvant_interface.h"
#include "selvant_settings.h"
#include "share_message.h"
#include "tcp_link.h"

class CSelvant final : public ISelvant {
 public:
  explicit CSelvant(const char* baseDirectory);
  CSelvant(const CSelvant&) = delete;
  CSelvant& operator=(const CSelvant&) = delete;

  void* SELVANT_THISCALL DeletingDestructor(std::uint32_t flags) override;
  void SELVANT_THISCALL Release() override;
  bool SELVANT_THISCALL Init() override;
  bool SELVANT_THISCALL SetSink(ISelvantSink* sink) override;
  int SELVANT_THISCALL CheckPageText(const char* text, int length) override;
  int SELVANT_THISCALL RequestShareUrl(int channel) override;
  int SELVANT_THISCALL QueryShare() override;
  int SELVANT_THISCALL SubmitShare(const char* text1, const char* text2) override;
  void SELVANT_THISCALL Disconnect() override;

  // The server address in use (network byte order), 0 when none is cached.
  std::uint32_t cachedServerAddress() const { return m_serverAddress; }

 private:
  ~CSelvant();

  bool HasConnectionParts() const { return m_link != nullptr && m_cryptWrap != nullptr; }
  void DestroyConnectionParts();
  void CloseConnection();

  bool EnsureConnected();
  bool ConnectWithinWindow(std::uint32_t address);
  bool ReadGreeting();
  bool ExchangeMessage(ShareMessage& message);
  ShareMessage NewRequest(std::uint8_t type) const;

  // Result of a query or submit exchange: the server's code, and its text
  // kept only for 1.
  int TakeReplyResult();
  void ClearReplyText();
  // Builds the link into `link` (128 bytes); false when it would not fit.
  bool BuildShareLink(char* link, int* length) const;

  SelvantSettings m_settings;

  // Connection state.
  std::uint16_t m_sequence = 0;
  std::uint32_t m_sendValue = 0;
  std::uint32_t m_receiveValue = 0;
  std::uint8_t m_sendBuffer[kMaxFrameLength];
  int m_sendLength = 0;
  std::uint8_t m_receiveBuffer[kMaxFrameLength];
  int m_receiveLength = 0;
  ShareMessage m_reply;
  std::uint32_t m_serverAddress = 0;  // network byte order, 0 when none cached

  std::uint64_t m_serialTimeMs = 0;  // monotonic clock
  int m_currentChannel = 0;
  std::uint64_t m_serial = 0;
  // The server that issued m_serial, named in its links even after a later
  // connection failure dropped the cached address.
  std::uint32_t m_serialServerAddress = 0;

  char m_replyText[kShareTextCapacity];
  int m_replyLength = 0;

  ISelvantSink* m_sink = nullptr;
  CTcpLink* m_link = nullptr;
  CCryptWrap* m_cryptWrap = nullptr;
  char m_baseDirectory[260];
};
