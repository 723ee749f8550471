// Reads one length-prefixed frame from the link.
#pragma once

#include <cstdint>

class CTcpLink;

// Receives the 2-byte length L, then L - 2 further bytes after it. Fails
// without reading on when L is below the header length or above `capacity`,
// so nothing beyond the buffer is ever written. `frameLength` receives L.
bool ReceiveFrame(CTcpLink& link, std::uint8_t* buffer, int capacity, int* frameLength);
