// The records that cross from the caller's memory into the driver keep the
// byte layouts its callers were built against.
#include <gtest/gtest.h>

#include <cstddef>

#include "md5.h"
#include "random_generator.h"
#include "rsa_public.h"
#include "session_cipher.h"
#include "tervix_device.h"

namespace {

TEST(DriverRecordLayout, CallerRecordsHaveTheirFixedOffsets)
{
    // CipherContext: P-array, S0..S3, then enabled and keyed (1044 words).
    EXPECT_EQ(4176u, sizeof(CipherContext));
    // The 18 P-array words take 72 bytes and the four S-boxes of 256 words take 4096, which puts
    // the flags at 4168 and 4172 and the end at 4176.
    EXPECT_EQ(0u, offsetof(CipherContext, p));
    EXPECT_EQ(72u, offsetof(CipherContext, s));
    EXPECT_EQ(72u + 256u * 4u, offsetof(CipherContext, s[1]));
    EXPECT_EQ(72u + 3u * 256u * 4u, offsetof(CipherContext, s[3]));
    EXPECT_EQ(4168u, offsetof(CipherContext, enabled));
    EXPECT_EQ(4172u, offsetof(CipherContext, keyed));
    // The table size must end exactly where enabled begins, so a copy or compare of that length
    // never touches the flags.
    EXPECT_EQ(4168u, CIPHER_CONTEXT_TABLE_BYTES);

    EXPECT_EQ(4u, sizeof(MessageHeader));
    EXPECT_EQ(2u, offsetof(MessageHeader, totalLength));

    EXPECT_EQ(16u, sizeof(CommandRecord));
    EXPECT_EQ(4u, offsetof(CommandRecord, argument1));
    EXPECT_EQ(8u, offsetof(CommandRecord, argument2));
    EXPECT_EQ(12u, offsetof(CommandRecord, argument3));
}

// The sizes add up without gaps: 4 + 16 + 4 + 16 = 40 for the generator, 16 + 8 + 64 = 88 for MD5,
// and 4 + 128 + 128 = 260 for the RSA key.
TEST(DriverRecordLayout, CipherRecordsHoldTheirFieldsInOrder)
{
    EXPECT_EQ(40u, sizeof(RandomGenerator));
    EXPECT_EQ(4u, offsetof(RandomGenerator, state));
    EXPECT_EQ(20u, offsetof(RandomGenerator, outputAvailable));
    EXPECT_EQ(24u, offsetof(RandomGenerator, output));

    EXPECT_EQ(88u, sizeof(Md5Context));
    EXPECT_EQ(16u, offsetof(Md5Context, count));
    EXPECT_EQ(24u, offsetof(Md5Context, buffer));

    EXPECT_EQ(260u, sizeof(RsaPublicKey));
    EXPECT_EQ(4u, offsetof(RsaPublicKey, modulus));
    EXPECT_EQ(132u, offsetof(RsaPublicKey, exponent));

    // Only the order is checked here, because pointers and UNICODE_STRING differ in size between
    // 32-bit and 64-bit builds.
    EXPECT_LT(offsetof(DeviceExtension, deviceObject), offsetof(DeviceExtension, deviceName));
    EXPECT_LT(offsetof(DeviceExtension, deviceName), offsetof(DeviceExtension, linkName));
}

}  // namespace
