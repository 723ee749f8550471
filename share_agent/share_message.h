// Frames of the share-server protocol and their in-memory record.
//
// Frame, little-endian, the same in both directions:
//   u16 total length (this field included), u16 channel, u16 sequence,
//   u8 server id, u8 message type, then the payload of the type.
// A string in a payload is a u16 byte count and that many bytes, unterminated.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxFrameLength = 10240;
constexpr int kFrameHeaderLength = 8;

enum ShareMessageType : std::uint8_t {
  kMessageGreeting = 1,      // server -> agent, unencrypted: u32, u32
  kMessageSerialRequest = 27,
  kMessageSerialReply = 28,  // u64 serial (0: none issued)
  kMessageQuery = 29,        // u64 serial
  kMessageQueryReply = 30,   // u32 result, string text
  kMessageSubmit = 31,       // u64 serial, string, string, u8 flag
  kMessageSubmitReply = 32,  // u32 result, string text
};

enum ShareCodecResult : int {
  kCodecOk = 0,
  kCodecBadArguments = -1,
  kCodecLengthMismatch = -5002,
  kCodecNoHeader = -5003,
  kCodecRecordTooSmall = -5004,
  kCodecFieldPastEnd = -5005,
  kCodecUnknownType = -5006,
  kCodecFrameTooLarge = -5007,
};

constexpr std::size_t kShareTextCapacity = 1024;
constexpr std::size_t kSubmitTextCapacity = 36;

struct GreetingPayload {
  std::uint32_t firstValue;
  std::uint32_t secondValue;
};
struct SerialPayload {
  std::uint64_t serial;
};
struct ResultTextPayload {
  std::uint32_t resultCode;
  char text[kShareTextCapacity];
};
struct SubmitPayload {
  std::uint64_t serial;
  char text1[kSubmitTextCapacity];
  char text2[kSubmitTextCapacity];
  std::uint8_t flag;  // 1: the texts were not given
};

// The record PackMessage reads and UnpackMessage fills: the header fields,
// then the payload of the type. Text fields hold zero-terminated texts.
struct ShareMessage {
  std::uint16_t reserved;  // not used by the codec
  std::uint16_t channel;
  std::uint16_t sequence;
  std::uint8_t serverId;
  std::uint8_t type;
  union {
    GreetingPayload greeting;  // type 1
    SerialPayload serial;      // types 28, 29
    ResultTextPayload result;  // types 30, 32
    SubmitPayload submit;      // type 31
  } payload;
};

// Size of the record that a message of `type` needs; 0 for an unknown type.
int ShareMessageRecordSize(std::uint8_t type);

// Reply type expected for a request type; 0 when the type is not a request.
std::uint8_t ExpectedReplyType(std::uint8_t requestType);

// Packs `message` into `buffer`. `length`: the buffer's capacity on entry, the
// frame's length on return. Fields that do not fit are not written: -5007.
int PackMessage(const ShareMessage* message, std::uint8_t* buffer, int* length);

// Unpacks `frameLength` bytes into `record`. `capacity`: the record's size on
// entry, the size of the type's record on success. `type` receives the frame's
// type as soon as the header is read.
int UnpackMessage(const std::uint8_t* frame, int frameLength, ShareMessage* record,
                  int* capacity, std::uint8_t* type);

// Session value of one direction from a greeting value: the bitwise NOT with
// its most and least significant bytes exchanged.
std::uint32_t SessionValueFromGreeting(std::uint32_t greetingValue);
