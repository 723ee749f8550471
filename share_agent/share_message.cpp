/*
 * Converts ShareMessage records to little-endian frames and back. PackMessage drives a FrameWriter
 * and UnpackMessage a FrameReader: both handle the header first, then a switch on the message type
 * names the payload fields in wire order. Those two switches and ShareMessageRecordSize must
 * agree, so a new type or field has to be added to each. Writer failures are remembered and asked
 * for once at the end, while a reader failure ends the unpacking at once. No state is kept between
 * calls.
 */
#include "share_message.h"

#include <cstring>

namespace {

// Record sizes count from the start of ShareMessage, so the payload's offset is also the size of a
// record without a payload.
constexpr int kHeaderRecordSize = static_cast<int>(offsetof(ShareMessage, payload));

// Writes little-endian fields while they fit within the capacity; after the
// first field that does not fit, writes nothing more.
class FrameWriter {
 public:
  FrameWriter(std::uint8_t* buffer, int capacity, int start)
      : m_buffer(buffer), m_capacity(capacity), m_position(start) {}

  void U8(std::uint8_t value) { Unsigned(value, 1); }
  void U16(std::uint16_t value) { Unsigned(value, 2); }
  void U32(std::uint32_t value) { Unsigned(value, 4); }
  void U64(std::uint64_t value) { Unsigned(value, 8); }

  // The text is read only within its field, even if it lacks a terminator.
  void String(const char* text, std::size_t fieldCapacity) {
    const std::size_t length = strnlen(text, fieldCapacity);
    // Count and text are checked as one unit, so a string that does not fit leaves no stray count
    // behind. "abc" needs 2 + 3 = 5 bytes.
    if (!Fits(2 + static_cast<int>(length))) return;
    Put(length, 2);
    std::memcpy(m_buffer + m_position, text, length);
    m_position += static_cast<int>(length);
  }

  int position() const { return m_position; }
  bool overflowed() const { return m_overflowed; }

 private:
  bool Fits(int width) {
    // The flag is sticky: with capacity 10 and position 8 a U32 fails, and a U8 after it is
    // dropped too although it would fit. Otherwise the frame would have a hole that shifts the
    // later fields.
    if (m_overflowed || width > m_capacity - m_position) m_overflowed = true;
    return !m_overflowed;
  }
  void Unsigned(std::uint64_t value, int width) {
    if (Fits(width)) Put(value, width);
  }
  // Does no bounds check, so a caller must have passed Fits for these bytes. Low byte first:
  // 0x1234 in width 2 becomes 0x34, 0x12.
  void Put(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
      m_buffer[m_position++] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  std::uint8_t* m_buffer;
  int m_capacity;
  int m_position;
  bool m_overflowed = false;
};

// Reads little-endian fields that lie wholly within the frame.
class FrameReader {
 public:
  FrameReader(const std::uint8_t* frame, int length, int start)
      : m_frame(frame), m_length(length), m_position(start) {}

  template <typename T>
  bool Unsigned(T* out) {
    // The wire width comes from the type of the destination, so changing a field's type in the
    // record also changes the frame that is expected.
    const int width = static_cast<int>(sizeof(T));
    // The position never passes the length, so the difference cannot be negative. On failure
    // neither the position nor the output changes.
    if (width > m_length - m_position) return false;
    std::uint64_t value = 0;
    // Each byte is widened before the shift because an 8-byte field shifts by up to 56 bits, more
    // than an int holds.
    for (int i = 0; i < width; ++i)
      value |= static_cast<std::uint64_t>(m_frame[m_position + i]) << (8 * i);
    m_position += width;
    *out = static_cast<T>(value);
    return true;
  }

  // Copies the string into its field, cut to fit, always terminated.
  bool String(char* field, std::size_t fieldCapacity) {
    std::uint16_t count = 0;
    if (!Unsigned(&count)) return false;
    if (count > m_length - m_position) return false;
    // One byte is kept back for the terminator: 40 bytes sent for a 36-byte field leave 35. The
    // capacity must be at least 1, or the subtraction wraps.
    const std::size_t kept = count < fieldCapacity - 1 ? count : fieldCapacity - 1;
    std::memcpy(field, m_frame + m_position, kept);
    field[kept] = '\0';
    // Skips the whole string, not just the part kept, so that the next field is read from its own
    // start.
    m_position += count;
    return true;
  }

 private:
  const std::uint8_t* m_frame;
  int m_length;
  int m_position;
};

// False means an unknown type and nothing else; whether the fields fitted is asked of the writer
// afterwards.
bool PackPayload(const ShareMessage& message, FrameWriter& writer) {
  const auto& p = message.payload;
  switch (message.type) {
    case kMessageGreeting:
      writer.U32(p.greeting.firstValue);
      writer.U32(p.greeting.secondValue);
      return true;
    case kMessageSerialRequest:
      return true;
    case kMessageSerialReply:
    case kMessageQuery:
      writer.U64(p.serial.serial);
      return true;
    case kMessageQueryReply:
    case kMessageSubmitReply:
      writer.U32(p.result.resultCode);
      writer.String(p.result.text, sizeof p.result.text);
      return true;
    case kMessageSubmit:
      writer.U64(p.submit.serial);
      writer.String(p.submit.text1, sizeof p.submit.text1);
      writer.String(p.submit.text2, sizeof p.submit.text2);
      writer.U8(p.submit.flag);
      return true;
    default:
      return false;
  }
}

// Stops at the first field that fails; the fields before it are already stored in the record by
// then.
bool UnpackPayload(FrameReader& reader, ShareMessage* record) {
  auto& p = record->payload;
  switch (record->type) {
    case kMessageGreeting:
      return reader.Unsigned(&p.greeting.firstValue) && reader.Unsigned(&p.greeting.secondValue);
    case kMessageSerialRequest:
      return true;
    case kMessageSerialReply:
    case kMessageQuery:
      return reader.Unsigned(&p.serial.serial);
    case kMessageQueryReply:
    case kMessageSubmitReply:
      return reader.Unsigned(&p.result.resultCode) &&
             reader.String(p.result.text, sizeof p.result.text);
    case kMessageSubmit:
      return reader.Unsigned(&p.submit.serial) &&
             reader.String(p.submit.text1, sizeof p.submit.text1) &&
             reader.String(p.submit.text2, sizeof p.submit.text2) &&
             reader.Unsigned(&p.submit.flag);
    default:
      return true;  // unknown types are refused by their record size
  }
}

}  // namespace

// Measures the structure in memory, not the frame: a greeting takes 8 + 8 = 16 bytes, and text
// fields count at full capacity however short the text.
int ShareMessageRecordSize(std::uint8_t type) {
  switch (type) {
    case kMessageGreeting:
      return kHeaderRecordSize + static_cast<int>(sizeof(GreetingPayload));
    case kMessageSerialRequest:
      return kHeaderRecordSize;
    case kMessageSerialReply:
    case kMessageQuery:
      return kHeaderRecordSize + static_cast<int>(sizeof(SerialPayload));
    case kMessageQueryReply:
    case kMessageSubmitReply:
      return kHeaderRecordSize + static_cast<int>(sizeof(ResultTextPayload));
    case kMessageSubmit:
      return kHeaderRecordSize + static_cast<int>(sizeof(SubmitPayload));
    default:
      // Zero can stand for unknown because a known type needs at least the header; UnpackMessage
      // relies on this.
      return 0;
  }
}

std::uint8_t ExpectedReplyType(std::uint8_t requestType) {
  switch (requestType) {
    case kMessageSerialRequest: return kMessageSerialReply;
    case kMessageQuery: return kMessageQueryReply;
    case kMessageSubmit: return kMessageSubmitReply;
    default: return 0;
  }
}

int PackMessage(const ShareMessage* message, std::uint8_t* buffer, int* length) {
  if (message == nullptr || buffer == nullptr || length == nullptr || *length <= 0)
    return kCodecBadArguments;
  const int capacity = *length;
  if (capacity < 2) {
    // Not even the length field fits.
    *length = 0;
    return kCodecFrameTooLarge;
  }
  // Begins at 2 because the length in the first two bytes is known only once the fields are
  // written.
  FrameWriter writer(buffer, capacity, 2);
  writer.U16(message->channel);
  writer.U16(message->sequence);
  writer.U8(message->serverId);
  writer.U8(message->type);
  const bool known = PackPayload(*message, writer);

  // The position includes the two length bytes, as the frame's length must: a query gives 8 + 8 =
  // 16. The longest frame, a result with 1024 bytes of text, is 8 + 4 + 2 + 1024 = 1038, so 16
  // bits suffice.
  const int written = writer.position();
  buffer[0] = static_cast<std::uint8_t>(written);
  buffer[1] = static_cast<std::uint8_t>(written >> 8);
  *length = written;
  // An unknown type is reported ahead of an overflow; in both cases the length has already been
  // set to what was written.
  if (!known) return kCodecUnknownType;
  return writer.overflowed() ? kCodecFrameTooLarge : kCodecOk;
}

int UnpackMessage(const std::uint8_t* frame, int frameLength, ShareMessage* record,
                  int* capacity, std::uint8_t* type) {
  // Room beyond the header is demanded up front, since the header fields are stored before the
  // type, and so the size needed, is known.
  if (frame == nullptr || record == nullptr || capacity == nullptr || frameLength <= 0 ||
      *capacity <= kHeaderRecordSize)
    return kCodecBadArguments;
  if (frameLength < 2) return kCodecNoHeader;
  const int declared = frame[0] | (frame[1] << 8);
  if (declared != frameLength) return kCodecLengthMismatch;

  FrameReader reader(frame, frameLength, 2);
  // Read into locals first, so a frame with a cut header leaves the record untouched.
  std::uint16_t channel = 0, sequence = 0;
  std::uint8_t serverId = 0, messageType = 0;
  if (!reader.Unsigned(&channel) || !reader.Unsigned(&sequence) ||
      !reader.Unsigned(&serverId) || !reader.Unsigned(&messageType))
    return kCodecNoHeader;
  record->channel = channel;
  record->sequence = sequence;
  record->serverId = serverId;
  record->type = messageType;
  if (type != nullptr) *type = messageType;

  const int recordSize = ShareMessageRecordSize(messageType);
  if (recordSize == 0) return kCodecUnknownType;
  // Has to come before UnpackPayload, which writes into the record without knowing its capacity.
  if (*capacity < recordSize) return kCodecRecordTooSmall;
  if (!UnpackPayload(reader, record)) return kCodecFieldPastEnd;
  *capacity = recordSize;
  return kCodecOk;
}

std::uint32_t SessionValueFromGreeting(std::uint32_t greetingValue) {
  // 0x11223344 inverts to 0xEEDDCCBB; the middle bytes stay and the outer two swap, giving
  // 0xBBDDCCEE.
  const std::uint32_t inverted = ~greetingValue;
  return (inverted & 0x00FFFF00u) | (inverted >> 24) | (inverted << 24);
}
