// IPv4 host-name resolution for the download client.
#pragma once

#include <windows.h>

#include <cstdint>

// The host's first IPv4 address in network byte order, or INADDR_NONE (all
// bits set) when it cannot be resolved. A dotted address is taken as it is; a
// name is looked up on a short thread of its own on NT-family Windows.
std::uint32_t ResolveHost(const char* host);

// Look-up thread: its exit code is the address, or INADDR_NONE.
DWORD WINAPI ResolveThreadProc(LPVOID host);
