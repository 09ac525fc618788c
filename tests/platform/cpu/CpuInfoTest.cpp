// The processor tag that every log line carries.

#include "platform/cpu/CpuInfo.h"

#include <gtest/gtest.h>

#include <cpuid.h>
#include <sched.h>

namespace zentor::platform
{
namespace
{

uint16_t tagFromCpuid()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    return static_cast<uint16_t>(ebx >> 16);
}

// Pinned to each processor in turn, the tag (read, then remembered) is the
// one CPUID gives on that processor, not that of the processor seen first.
TEST(CpuidTag, EachProcessorAnswersItsOwnTagReadOrRemembered)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int tested = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && tested < 8; ++cpu)
    {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        const uint16_t expected = tagFromCpuid();
        EXPECT_EQ(cpuidLeaf1Tag(), expected) << cpu;
        EXPECT_EQ(cpuidLeaf1Tag(), expected) << cpu;
        ++tested;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_GT(tested, 0);
}

} // namespace
} // namespace zentor::platform
