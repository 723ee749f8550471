/*
 * Turns a host name into an IPv4 address, trying dotted notation first and gethostbyname after
 * that. Winsock must have been started before.
 */
#include "resolve_host.h"

#include <winsock2.h>

namespace {

std::uint32_t LookUpByName(const char* host) {
  const hostent* entry = gethostbyname(host);
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list || !entry->h_addr_list[0]) {
    return INADDR_NONE;
  }
  in_addr first;
  first.s_addr = *reinterpret_cast<const u_long*>(entry->h_addr_list[0]);
  return inet_addr(inet_ntoa(first));
}

bool RunsOnNtFamily() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

// An IPv4 address fits the 32 bits of a thread's exit code, so no shared memory is needed for the
// result.
DWORD WINAPI ResolveThreadProc(LPVOID host) { return LookUpByName(static_cast<const char*>(host)); }

std::uint32_t ResolveHost(const char* host) {
  if (!host || !*host) return INADDR_NONE;
  const std::uint32_t dotted = inet_addr(host);
  if (dotted != INADDR_NONE) return dotted;
  if (RunsOnNtFamily()) {
    HANDLE thread = CreateThread(nullptr, 0, ResolveThreadProc, const_cast<char*>(host), 0, nullptr);
    if (thread) {
      // The thread reads the caller's string, so returning before it ends could leave it with a
      // dangling pointer.
      WaitForSingleObject(thread, INFINITE);
      DWORD address = 0;
      const BOOL read = GetExitCodeThread(thread, &address);
      CloseHandle(thread);
      if (read) return address;
    }
  }
  // Reached on other Windows families, and when the thread could not be created or its exit code
  // not read.
  return LookUpByName(host);
}
