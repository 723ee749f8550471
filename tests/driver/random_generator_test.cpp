// The MD5-based generator against a Python model with a fixed seed source.
#include <gtest/gtest.h>

#include <cstring>

#include "cipher_test_platform.h"
#include "cipher_vectors.h"
#include "random_generator.h"
#include "rsa_public.h"

namespace {

// After seeding, no more bytes are needed and no output is buffered yet, so the first draw has to
// produce a fresh block.
TEST(RandomGenerator, SeedsFrom256SourceBytesAndMatchesTheModel)
{
    cipher_test::ResetPlatform();
    RandomGenerator generator;
    ASSERT_EQ(0, RandomInit(&generator));
    EXPECT_EQ(256u, cipher_test::RandomBytesTaken());
    EXPECT_EQ(0u, generator.bytesNeeded);
    EXPECT_EQ(0u, generator.outputAvailable);
    EXPECT_EQ(kGeneratorSeedAfter256, ToHex(generator.state, 16));

    std::vector<std::uint8_t> drawn;
    for (std::uint32_t count : kGeneratorDrawTable) {
        // The extra 0xee byte shows a write past the end. The draws are joined in table order
        // because each continues where the one before stopped.
        std::vector<std::uint8_t> part(count + 1, 0xee);
        ASSERT_EQ(0, RandomGenerateBytes(part.data(), count, &generator));
        EXPECT_EQ(0xee, part[count]) << "wrote past the requested length";
        drawn.insert(drawn.end(), part.begin(), part.begin() + count);
    }
    EXPECT_EQ(kGeneratorOutput, ToHex(drawn));
}

// One missing seed byte or three, the generator must refuse and leave the caller's buffer as it
// was.
TEST(RandomGenerator, UnseededRecordWritesNothing)
{
    RandomGenerator generator{};
    generator.bytesNeeded = 3;
    std::uint8_t output[4] = {9, 9, 9, 9};
    EXPECT_EQ(int32_t(RE_NEED_RANDOM), RandomGenerateBytes(output, 4, &generator));
    EXPECT_EQ("09090909", ToHex(output, 4));
}

TEST(RandomGenerator, FailingSourceLeavesTheRecordUnseeded)
{
    cipher_test::ResetPlatform();
    cipher_test::FailRandomAfter(100);
    RandomGenerator generator;
    EXPECT_EQ(int32_t(RE_NEED_RANDOM), RandomInit(&generator));
    // The source gave 100 of the 256 bytes, so 156 are still missing, and the draw below is
    // refused for that reason.
    EXPECT_EQ(156u, generator.bytesNeeded);
    std::uint8_t output[1] = {0};
    EXPECT_EQ(int32_t(RE_NEED_RANDOM), RandomGenerateBytes(output, 1, &generator));
    // Makes the source work again for later tests.
    cipher_test::ResetPlatform();
}

}  // namespace
