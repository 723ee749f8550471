// Frame codec: exact bytes of every message type, the bounds on both sides
// and every error code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "share_message.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Zeroes the whole struct before setting the header, so a payload field that no helper fills packs
// as zero and text fields start out empty.
ShareMessage Header(std::uint8_t type, std::uint16_t channel, std::uint16_t sequence,
                    std::uint8_t serverId) {
  ShareMessage message;
  std::memset(&message, 0, sizeof message);
  message.type = type;
  message.channel = channel;
  message.sequence = sequence;
  message.serverId = serverId;
  return message;
}

// Uses channel 3, sequence 1 and server id 9, which show up as 3, 0, 1, 0, 9 in bytes 2 to 6 of
// the expected frames.
ShareMessage Serial(std::uint8_t type, std::uint64_t serial) {
  ShareMessage message = Header(type, 3, 1, 9);
  message.payload.serial.serial = serial;
  return message;
}

// The copy is unbounded, so text must be shorter than the result text field, terminator included.
ShareMessage ResultText(std::uint8_t type, std::uint32_t code, const char* text) {
  ShareMessage message = Header(type, 0, 0, 0);
  message.payload.result.resultCode = code;
  std::strcpy(message.payload.result.text, text);
  return message;
}

// Each byte of the serial differs, so its order in the frame is visible: 0x0102030405060708 must
// come out as 8, 7, 6 down to 1. Both texts must fit their fields with a terminator.
ShareMessage Submit(const char* text1, const char* text2, std::uint8_t flag) {
  ShareMessage message = Header(kMessageSubmit, 2, 5, 7);
  message.payload.submit.serial = 0x0102030405060708ull;
  std::strcpy(message.payload.submit.text1, text1);
  std::strcpy(message.payload.submit.text2, text2);
  message.payload.submit.flag = flag;
  return message;
}

ShareMessage Greeting(std::uint32_t first, std::uint32_t second) {
  ShareMessage message = Header(kMessageGreeting, 0, 0, 0);
  message.payload.greeting.firstValue = first;
  message.payload.greeting.secondValue = second;
  return message;
}

// The length goes in as the capacity and comes back as the number of bytes written. The buffer is
// cut to that number, so after a failed pack the caller sees the partial frame, and the code is
// available only through result.
Bytes Pack(const ShareMessage& message, int capacity = kMaxFrameLength, int* result = nullptr) {
  Bytes buffer(capacity);
  int length = capacity;
  const int code = PackMessage(&message, buffer.data(), &length);
  if (result != nullptr) *result = code;
  buffer.resize(length);
  return buffer;
}

struct PackCase {
  const char* name;
  ShareMessage message;
  Bytes frame;
};

// The expected bytes spell out the layout: total length, channel and sequence as two
// low-byte-first bytes each, then server id and type, making an 8-byte header. Texts carry a
// two-byte count and no terminator. The submit with two 3-character texts is therefore 8 + 8 + (2
// + 3) + (2 + 3) + 1 = 27 bytes.
TEST(ShareMessageCodec, PacksEveryTypeToItsExactBytes) {
  const PackCase cases[] = {
      {"serial request, sequence 0", Header(kMessageSerialRequest, 1, 0, 7),
       {8, 0, 1, 0, 0, 0, 7, 27}},
      {"serial request, sequence 1", Header(kMessageSerialRequest, 1, 1, 7),
       {8, 0, 1, 0, 1, 0, 7, 27}},
      {"serial request, sequence 65535", Header(kMessageSerialRequest, 0x0F0E, 0xFFFF, 0xAB),
       {8, 0, 0x0E, 0x0F, 0xFF, 0xFF, 0xAB, 27}},
      {"greeting", Greeting(0x11223344, 0xA1B2C3D4),
       {16, 0, 0, 0, 0, 0, 0, 1, 0x44, 0x33, 0x22, 0x11, 0xD4, 0xC3, 0xB2, 0xA1}},
      {"serial reply", Serial(kMessageSerialReply, 0x1122334455667788ull),
       {16, 0, 3, 0, 1, 0, 9, 28, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
      {"query", Serial(kMessageQuery, 5), {16, 0, 3, 0, 1, 0, 9, 29, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"query reply", ResultText(kMessageQueryReply, 0x01020304, "ok"),
       {16, 0, 0, 0, 0, 0, 0, 30, 4, 3, 2, 1, 2, 0, 'o', 'k'}},
      {"submit reply, empty text", ResultText(kMessageSubmitReply, 7, ""),
       {14, 0, 0, 0, 0, 0, 0, 32, 7, 0, 0, 0, 0, 0}},
      {"submit with two 3-character texts", Submit("abc", "xyz", 0),
       {27, 0, 2, 0, 5, 0, 7, 31, 8, 7, 6, 5, 4, 3, 2, 1, 3, 0, 'a', 'b', 'c', 3, 0, 'x', 'y', 'z', 0}},
      {"submit without texts", Submit("", "", 1),
       {21, 0, 2, 0, 5, 0, 7, 31, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    int result = 1;
    EXPECT_EQ(Pack(c.message, kMaxFrameLength, &result), c.frame) << c.name;
    EXPECT_EQ(result, kCodecOk) << c.name;
  }
}

// Packs, unpacks and packs again. Comparing the second frame with the first covers the payload
// without comparing structs, whose untouched bytes keep their fill value.
TEST(ShareMessageCodec, UnpacksWhatItPacks) {
  // The text with percent signs must come through unchanged, so it may not be used as a format
  // string anywhere on the way.
  const ShareMessage messages[] = {
      Greeting(1, 2), Header(kMessageSerialRequest, 4, 65535, 200), Serial(kMessageSerialReply, 77),
      Serial(kMessageQuery, ~0ull), ResultText(kMessageQueryReply, 1, "100% %s done"),
      Submit("first", "second", 0), ResultText(kMessageSubmitReply, 0xFFFFFFFF, "")};
  for (const auto& message : messages) {
    const Bytes frame = Pack(message);
    ShareMessage record;
    // A nonzero fill makes a field that unpacking forgot differ from the source instead of passing
    // as zero.
    std::memset(&record, 0xCC, sizeof record);
    int capacity = sizeof record;
    std::uint8_t type = 0;
    ASSERT_EQ(UnpackMessage(frame.data(), static_cast<int>(frame.size()), &record, &capacity, &type),
              kCodecOk) << int(message.type);
    EXPECT_EQ(type, message.type);
    // The capacity is changed by the call: it goes in as the room in the record and comes back as
    // the record size for that type.
    EXPECT_EQ(capacity, ShareMessageRecordSize(message.type));
    EXPECT_EQ(record.channel, message.channel);
    EXPECT_EQ(record.sequence, message.sequence);
    EXPECT_EQ(record.serverId, message.serverId);
    EXPECT_EQ(Pack(record), frame) << "type " << int(message.type);
  }
}

TEST(ShareMessageCodec, PackingStopsAtTheCapacity) {
  const ShareMessage submit = Submit("abc", "xyz", 0);
  // The full frame has field ends at 8, 16, 21, 26 and 27. So 2 and 7 end inside the header, 8 and
  // 16 fall exactly on a field end, 20 is one byte short of the first text and 26 lacks only the
  // flag.
  for (int capacity : {2, 7, 8, 16, 20, 26}) {
    // The 16 extra bytes past the capacity are a guard area; a write beyond the limit changes an
    // 0xEE and is caught below.
    Bytes buffer(capacity + 16, 0xEE);
    int length = capacity;
    EXPECT_EQ(PackMessage(&submit, buffer.data(), &length), kCodecFrameTooLarge) << capacity;
    EXPECT_LE(length, capacity);
    EXPECT_EQ(buffer[0] | (buffer[1] << 8), length) << "the length field tells what was written";
    for (int i = capacity; i < static_cast<int>(buffer.size()); ++i)
      ASSERT_EQ(buffer[i], 0xEE) << "capacity " << capacity << " byte " << i;
  }
  // Fields are whole or absent: with 19 bytes the first string (5 bytes) does not fit.
  int result = 0;
  // After the header and serial 3 of the 19 bytes are left, too few for a count of 2 plus 3
  // characters, so the frame ends at 16 with no lone count in it.
  EXPECT_EQ(Pack(submit, 19, &result).size(), 16u);
  EXPECT_EQ(result, kCodecFrameTooLarge);
  EXPECT_EQ(Pack(submit, 27, &result).size(), 27u);
  EXPECT_EQ(result, kCodecOk);
}

TEST(ShareMessageCodec, PackingRefusesBadArgumentsAndUnknownTypes) {
  ShareMessage message = Header(kMessageSerialRequest, 0, 0, 0);
  std::uint8_t buffer[64];
  int length = sizeof buffer;
  EXPECT_EQ(PackMessage(nullptr, buffer, &length), kCodecBadArguments);
  EXPECT_EQ(PackMessage(&message, nullptr, &length), kCodecBadArguments);
  length = 0;
  EXPECT_EQ(PackMessage(&message, buffer, &length), kCodecBadArguments);
  // The known types are 1 and 27 to 32, so 2, 26 and 33 sit right beside them.
  for (std::uint8_t type : {0, 2, 26, 33, 255}) {
    message.type = type;
    // Restored each time because the call may overwrite the length.
    length = sizeof buffer;
    EXPECT_EQ(PackMessage(&message, buffer, &length), kCodecUnknownType) << int(type);
  }
}

TEST(ShareMessageCodec, PackingReadsTextsOnlyWithinTheirFields) {
  ShareMessage submit = Submit("", "", 0);
  std::memset(submit.payload.submit.text1, 'a', sizeof submit.payload.submit.text1);  // no terminator
  const Bytes frame = Pack(submit);
  // The first text's count follows the 8-byte header and the 8-byte serial. With no terminator to
  // find, it must stop at the field size of 36.
  EXPECT_EQ(frame[16] | (frame[17] << 8), 36);
  EXPECT_EQ(frame.size(), 8u + 8 + 2 + 36 + 2 + 0 + 1);
}

struct UnpackCase {
  // The capacity is the record room claimed to UnpackMessage, not the size of the frame.
  const char* name;
  Bytes frame;
  int capacity;
  int expected;
};

// Apart from the two length field cases and the single byte, each frame states its true length, so
// the length check does not hide the fault being tested. The submit without a flag is 8 + 8 + 2 +
// 2 = 20 bytes, and the flag would be the 21st. A record capacity of 8 is refused while 9 is
// enough for a message without payload.
TEST(ShareMessageCodec, UnpackingReportsEveryError) {
  const int full = sizeof(ShareMessage);
  const UnpackCase cases[] = {
      {"record capacity of 8", {8, 0, 0, 0, 0, 0, 0, 27}, 8, kCodecBadArguments},
      {"length field above the frame", {9, 0, 0, 0, 0, 0, 0, 27}, full, kCodecLengthMismatch},
      {"length field below the frame", {7, 0, 0, 0, 0, 0, 0, 27}, full, kCodecLengthMismatch},
      {"header cut", {5, 0, 1, 0, 2}, full, kCodecNoHeader},
      {"one byte", {1}, full, kCodecNoHeader},
      {"record too small for a reply", {14, 0, 0, 0, 0, 0, 0, 30, 1, 0, 0, 0, 0, 0}, 16, kCodecRecordTooSmall},
      {"serial cut", {12, 0, 0, 0, 0, 0, 0, 28, 1, 2, 3, 4}, full, kCodecFieldPastEnd},
      {"string count past the frame", {15, 0, 0, 0, 0, 0, 0, 30, 1, 0, 0, 0, 9, 0, 'x'}, full, kCodecFieldPastEnd},
      {"submit flag missing", {20, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, full, kCodecFieldPastEnd},
      {"unknown type", {8, 0, 0, 0, 0, 0, 0, 99}, full, kCodecUnknownType},
      {"serial request", {8, 0, 0, 0, 0, 0, 0, 27}, 9, kCodecOk},
  };
  for (const auto& c : cases) {
    ShareMessage record;
    std::memset(&record, 0, sizeof record);
    // A fresh copy per case, since the call writes through this pointer and the table is const.
    int capacity = c.capacity;
    std::uint8_t type = 0;
    EXPECT_EQ(UnpackMessage(c.frame.data(), static_cast<int>(c.frame.size()), &record, &capacity, &type),
              c.expected) << c.name;
  }
  ShareMessage record;
  int capacity = sizeof record;
  const std::uint8_t frame[8] = {8, 0, 0, 0, 0, 0, 0, 27};
  // The null type pointer is not what gets these calls refused: LongStringsAreCutToTheirField
  // passes one too and expects success.
  EXPECT_EQ(UnpackMessage(nullptr, 8, &record, &capacity, nullptr), kCodecBadArguments);
  EXPECT_EQ(UnpackMessage(frame, 8, nullptr, &capacity, nullptr), kCodecBadArguments);
  EXPECT_EQ(UnpackMessage(frame, 0, &record, &capacity, nullptr), kCodecBadArguments);
}

// The result code takes bytes 8 to 11 and the count 9 follows, but only one character is left. The
// code must stay in the record and no part of the text may be copied. The agent builds on this
// when it accepts a short reply.
TEST(ShareMessageCodec, FieldsReadBeforeAFaultStay) {
  const Bytes frame = {15, 0, 0, 0, 0, 0, 0, 30, 1, 0, 0, 0, 9, 0, 'x'};
  ShareMessage record;
  std::memset(&record, 0, sizeof record);
  int capacity = sizeof record;
  std::uint8_t type = 0;
  ASSERT_EQ(UnpackMessage(frame.data(), 15, &record, &capacity, &type), kCodecFieldPastEnd);
  EXPECT_EQ(type, kMessageQueryReply);
  EXPECT_EQ(record.payload.result.resultCode, 1u);
  EXPECT_STREQ(record.payload.result.text, "");
}

TEST(ShareMessageCodec, LongStringsAreCutToTheirField) {
  const std::string text(5000, 'q');
  // The count 0x88, 0x13 is 0x1388, or 5000. The first two bytes are filled in below, once the
  // frame has its final size of 5014.
  Bytes frame = {0, 0, 0, 0, 0, 0, 0, 30, 1, 0, 0, 0, 0x88, 0x13};
  frame.insert(frame.end(), text.begin(), text.end());
  frame[0] = static_cast<std::uint8_t>(frame.size());
  frame[1] = static_cast<std::uint8_t>(frame.size() >> 8);
  ShareMessage record;
  // With no zero bytes in the record beforehand, the text ends at the right place only if
  // unpacking writes the terminator itself.
  std::memset(&record, 0x55, sizeof record);
  int capacity = sizeof record;
  ASSERT_EQ(UnpackMessage(frame.data(), static_cast<int>(frame.size()), &record, &capacity, nullptr),
            kCodecOk);
  EXPECT_EQ(std::string(record.payload.result.text), std::string(1023, 'q'));

  // With both texts empty the frame is 21 bytes, and the first count sits at offset 16. Swapping
  // in the new count and 50 characters gives 71 bytes, so only the low length byte needs updating.
  Bytes submit = Pack(Submit("", "", 0));
  // Replace the first string with 50 bytes: cut to 35 in its 36-byte field.
  submit.erase(submit.begin() + 16, submit.begin() + 18);
  const Bytes fifty = {50, 0};
  submit.insert(submit.begin() + 16, fifty.begin(), fifty.end());
  submit.insert(submit.begin() + 18, 50, 'z');
  submit[0] = static_cast<std::uint8_t>(submit.size());
  std::memset(&record, 0x55, sizeof record);
  capacity = sizeof record;
  ASSERT_EQ(UnpackMessage(submit.data(), static_cast<int>(submit.size()), &record, &capacity, nullptr),
            kCodecOk);
  EXPECT_EQ(std::string(record.payload.submit.text1), std::string(35, 'z'));
  // An empty second text shows that reading moved on by all 50 bytes in the frame, not by the 35
  // kept; otherwise the next count would be read from the z characters.
  EXPECT_STREQ(record.payload.submit.text2, "");
}

// For 0x11223344, inverting gives 0xEEDDCCBB, and exchanging the first and last byte gives
// 0xBBDDCCEE. The last value has unequal outer bytes too: 0x000000FF inverts to 0xFFFFFF00 and
// becomes 0x00FFFFFF.
TEST(ShareMessageCodec, SessionValuesInvertAndExchangeTheOuterBytes) {
  EXPECT_EQ(SessionValueFromGreeting(0), 0xFFFFFFFFu);
  EXPECT_EQ(SessionValueFromGreeting(0x11223344), 0xBBDDCCEEu);
  EXPECT_EQ(SessionValueFromGreeting(0xFF0000FF), 0x00FFFF00u);
  EXPECT_EQ(SessionValueFromGreeting(0x000000FF), 0x00FFFFFFu);
}

TEST(ShareMessageCodec, RepliesAnswerTheirRequests) {
  EXPECT_EQ(ExpectedReplyType(kMessageSerialRequest), kMessageSerialReply);
  EXPECT_EQ(ExpectedReplyType(kMessageQuery), kMessageQueryReply);
  EXPECT_EQ(ExpectedReplyType(kMessageSubmit), kMessageSubmitReply);
  // A greeting has no reply; 0 stands for that and is not a type the codec can pack.
  EXPECT_EQ(ExpectedReplyType(kMessageGreeting), 0);
}

}  // namespace
