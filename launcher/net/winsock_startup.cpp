/*
 * Asks for Winsock 2.2 and undoes the start if another version is granted.
 */
#include "winsock_startup.h"

#include <winsock2.h>

bool StartupWinsock() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
    WSACleanup();
    return false;
  }
  return true;
}
