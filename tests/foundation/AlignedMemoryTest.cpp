/*
 * Checks the aligned allocator, the float buffer helpers and the logarithm with a free base. The
 * float tests take their buffers from the same allocator, sized by the rounded count, because the
 * helpers may write up to three floats past the count they are given.
 */
#include "foundation/AlignedMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zentor
{
namespace
{

bool aligned16(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

TEST(AlignedMemory, BlocksAreAlignedAndReallocKeepsContents)
{
    for (size_t bytes : {1u, 4u, 15u, 16u, 17u, 1000u, 65536u})
    {
        void* block = alignedAlloc(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(aligned16(block)) << bytes;
        alignedFree(block);
    }
    auto* block = static_cast<unsigned char*>(alignedAlloc(64));
    for (int i = 0; i < 64; ++i)
        block[i] = static_cast<unsigned char>(i);
    block = static_cast<unsigned char*>(alignedRealloc(block, 4096));
    ASSERT_TRUE(aligned16(block));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], i);
    // Shrinking must keep the bytes that still fit, so index 7, the last one left, is checked.
    block = static_cast<unsigned char*>(alignedRealloc(block, 8));
    EXPECT_EQ(block[7], 7);
    alignedFree(block);
    alignedFree(nullptr);
}

TEST(FloatBuffers, WorkInGroupsOfFour)
{
    const size_t length = roundedFloatCount(12);
    auto* a = static_cast<float*>(alignedAlloc(length * sizeof(float)));
    auto* b = static_cast<float*>(alignedAlloc(length * sizeof(float)));
    fillFloats(a, 7.0f, 12);

    clearFloats(a, 5); // clears 8
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], 0.0f) << i;
    // A count of 5 rounds up to two groups, so index 8 is the first float left alone.
    EXPECT_EQ(a[8], 7.0f);

    fillFloats(a, 9.0f, 0); // nothing
    EXPECT_EQ(a[0], 0.0f);

    for (size_t i = 0; i < 12; ++i)
    {
        a[i] = static_cast<float>(i);
        b[i] = -1.0f;
    }
    copyFloats(b, a, 6); // copies 8
    EXPECT_EQ(b[7], 7.0f);
    EXPECT_EQ(b[8], -1.0f);

    multiplyFloats(a, a, a, 9); // in place, 12 samples
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(a[i], static_cast<float>(i * i));
    alignedFree(a);
    alignedFree(b);
}

TEST(LogBase, ComputesAndFlagsTheDomainError)
{
    EXPECT_DOUBLE_EQ(logBase(8, 2), 3.0);
    EXPECT_DOUBLE_EQ(logBase(1000, 10), 3.0);
    // Cleared first because a successful call need not reset errno; the EDOM below then comes from
    // base 1, whose logarithm is 0.
    errno = 0;
    EXPECT_EQ(logBase(8, 1), 0.0);
    EXPECT_EQ(errno, EDOM);
}

} // namespace
} // namespace zentor
