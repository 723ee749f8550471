/*
 * Stands in for the cipher's allocator and random source, with shared counters that tests set
 * beforehand and read afterwards. The counters are plain globals, so use them from one thread.
 */
#include "cipher_test_platform.h"

#include <cstdlib>

#include "cipher_platform.h"

namespace {

int g_allocationsUntilFailure = 0;
int g_liveAllocations = 0;
std::uint32_t g_randomPosition = 0;
std::int64_t g_randomBytesUntilFailure = -1;

}  // namespace

namespace cipher_test {

// The live count is kept, because blocks from before the reset may still be freed after it.
void ResetPlatform()
{
    g_allocationsUntilFailure = 0;
    g_randomPosition = 0;
    g_randomBytesUntilFailure = -1;
}

void FailAllocation(int n) { g_allocationsUntilFailure = n; }
void FailRandomAfter(std::int64_t bytes) { g_randomBytesUntilFailure = bytes; }
std::uint32_t RandomBytesTaken() { return g_randomPosition; }
int LiveAllocations() { return g_liveAllocations; }

}  // namespace cipher_test

extern "C" void *CipherAllocate(std::uint32_t size)
{
    // With 3 set, two calls succeed, the third fails, and the counter rests at 0, which turns
    // failing off.
    if (g_allocationsUntilFailure > 0 && --g_allocationsUntilFailure == 0) {
        return nullptr;
    }
    ++g_liveAllocations;
    return std::malloc(size);
}

extern "C" void CipherFree(void *block)
{
    if (block != nullptr) {
        --g_liveAllocations;
    }
    std::free(block);
}

extern "C" std::int32_t CipherRandomBytes(std::uint8_t *output, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        // A negative count means no limit. Bytes written before a failure stay in the output and
        // count as taken.
        if (g_randomBytesUntilFailure == 0) {
            return -1;
        }
        if (g_randomBytesUntilFailure > 0) {
            --g_randomBytesUntilFailure;
        }
        output[i] = static_cast<std::uint8_t>(g_randomPosition * 73u + 41u);
        ++g_randomPosition;
    }
    return 0;
}
