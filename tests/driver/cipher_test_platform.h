// The cipher's host functions for the tests: allocations that can fail on
// demand and a random source that gives a fixed stream or fails.
#pragma once

#include <cstdint>

namespace cipher_test {

// Normal allocations; random bytes (i * 73 + 41) mod 256 from position 0.
void ResetPlatform();
// The n-th allocation from now (1 = the next) returns NULL; 0 turns this off.
void FailAllocation(int n);
// The random source fails once this many more bytes were handed out.
void FailRandomAfter(std::int64_t bytes);
std::uint32_t RandomBytesTaken();
int LiveAllocations();

}  // namespace cipher_test
