// The SHA-1 block function on the processor's SHA extensions, used by CSHA1
// for whole blocks when the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the processor has the SHA extensions (and SSSE3 and SSE4.1).
bool Sha1HardwareAvailable();
// Runs the block function over `blocks` 64-byte blocks.
void Sha1HardwareTransform(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks);
