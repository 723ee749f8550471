// Prints the driver cipher's throughput: Blowfish message encryption in MiB/s
// and RSA-1024 public operations per second. run_cipher_benchmark.sh prints
// OpenSSL's figures for the same operations beside them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "blowfish.h"
#include "cipher_platform.h"
#include "rsa_public.h"
#include "server_public_key.h"
#include "session_cipher.h"

// Times two cipher operations in one thread and prints a rate for each. The C-linkage functions at
// the top provide memory and random bytes through the standard library. Each benchmark prepares
// its key and input before starting the clock, then repeats whole batches until a second has
// passed. The rate divides the finished work by a fresh clock reading, so the batch that overruns
// the second counts in both.
extern "C" void *CipherAllocate(std::uint32_t size) { return std::malloc(size); }
extern "C" void CipherFree(void *block) { std::free(block); }
extern "C" std::int32_t CipherRandomBytes(std::uint8_t *output, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        output[i] = static_cast<std::uint8_t>(std::rand());
    }
    return 0;
}

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void BenchmarkMessages(std::uint16_t total)
{
    CipherContext context{};
    const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    BlowfishSetKey(&context, key, sizeof(key));
    context.enabled = 1;
    context.keyed = 1;
    // Both buffers have 8 bytes beyond the message: 1036 for a total of 1028.
    std::vector<std::uint8_t> message(total + 8, 0x5a), output(total + 8);
    message[0] = 3;
    message[1] = 0;
    // The length goes in low byte first and includes the 4 header bytes: 8196 is 0x2004, stored as
    // 04 20.
    message[2] = static_cast<std::uint8_t>(total);
    message[3] = static_cast<std::uint8_t>(total >> 8);

    std::uint64_t bytes = 0;
    Clock::time_point start = Clock::now();
    while (Seconds(start) < 1.0) {
        for (int i = 0; i < 256; ++i) {
            EncryptMessage(&context, message.data(), output.data());
        }
        // Header bytes are left out: a 1028-byte message adds 1024, so a batch adds 262144.
        bytes += 256u * (total - 4u);
    }
    std::printf("tervix bf-cbc message %5u bytes: %8.1f MiB/s\n", total,
                bytes / Seconds(start) / (1024.0 * 1024.0));
}

void BenchmarkRsa()
{
    RsaPublicKey key;
    InitServerPublicKey(&key);
    // The leading zero keeps the block, read as a big-endian number, below a full 1024-bit
    // modulus.
    std::uint8_t block[128] = {0x00, 0x02};
    for (int i = 2; i < 128; ++i) {
        // The cast keeps the low 8 bits: i = 2 gives 27, and i = 59 gives 768, stored as 0.
        block[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    std::uint8_t output[128];
    std::uint32_t length = 0;
    std::uint64_t operations = 0;
    Clock::time_point start = Clock::now();
    while (Seconds(start) < 1.0) {
        for (int i = 0; i < 64; ++i) {
            RsaPublicBlock(output, &length, block, sizeof(block), &key);
        }
        operations += 64;
    }
    std::printf("tervix rsa1024 public operations: %8.0f /s\n", operations / Seconds(start));
}

}  // namespace

int main()
{
    BenchmarkMessages(1028);
    BenchmarkMessages(8196);
    BenchmarkRsa();
    return 0;
}
