// A listening TCP socket on 127.0.0.1 with a port the system chose.
#pragma once

#include <winsock2.h>

#include <cstdint>

// Returns the listener (INVALID_SOCKET on failure) and its port in *port.
SOCKET OpenLoopbackListener(int backlog, std::uint16_t* port);
