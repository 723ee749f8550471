/*
 * Takes the length from the first two bytes, then waits for exactly the rest.
 */
#include "frame_receive.h"

#include "share_message.h"
#include "tcp_link.h"

bool ReceiveFrame(CTcpLink& link, std::uint8_t* buffer, int capacity, int* frameLength) {
  if (capacity < kFrameHeaderLength) return false;
  if (link.ReceiveExact(buffer, 2) != 2) return false;
  // Low byte first: 0x2C, 0x01 gives 300.
  const int length = buffer[0] | (buffer[1] << 8);
  if (length < kFrameHeaderLength || length > capacity) return false;
  if (link.ReceiveExact(buffer + 2, length - 2) != length - 2) return false;
  *frameLength = length;
  return true;
}
