#pragma once

// Starts Windows Sockets 2.2. True only when exactly 2.2 was granted; another
// version is given back at once. Each true or false start after a successful
// WSAStartup is matched by one WSACleanup of the caller.
bool StartupWinsock();
