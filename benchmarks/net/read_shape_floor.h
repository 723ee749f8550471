// The floor under the download client's CPU cost: its read shape alone.
// Under Wine, a receive of 4096 bytes followed by a 10 ms wait on an event
// costs most of the CPU per MiB that the client spends, and far more than a
// native program with larger reads. So the client's CPU figure is judged
// against this bare loop on the same file and server, not against curl.
#pragma once
#include <cstdint>
#include <string>

// Fetches path from 127.0.0.1:port with one plain GET on the client's
// blocking socket and reads the body as the client does: receives of at most
// 4096 bytes under a 10 s receive time-out, each followed by a 10 ms wait on
// an event that is never set. None of the client's own work is done: nothing
// is checked beyond the status and the body's length, nothing is stored.
// Gives the body bytes read, 0 when the body did not arrive whole. Windows
// Sockets must be started.
std::int64_t ReadInClientShape(std::uint16_t port, const std::string& path);
