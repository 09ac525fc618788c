/*
 * Compares the sizes of the interface records as compiled in C and in C++ with fixed numbers.
 */
#include "plugins/module/TrunelPluginSDK.h"

#include <gtest/gtest.h>

#include <cstddef>

// C linkage is needed to link with the function compiled as C. It writes eight sizes, in the same
// order as the two tables below.
extern "C" void trunelSdkSizesFromC(size_t sizes[8]);

namespace zentor::test
{
namespace
{

TEST(TrunelPluginSDK, CAndCppSeeTheSameRecordSizes)
{
    size_t fromC[8] = {};
    trunelSdkSizesFromC(fromC);
    const size_t expected[8] = {1536, 16, 88, 1176, 6148, 12, 88, 1424};
    const size_t fromCpp[8] = {sizeof(TrunelInfo),      sizeof(TrunelPluginHost),
                               sizeof(TrunelDSP),       sizeof(TrunelParameterDescriptor),
                               sizeof(TrunelMIDIBlock), sizeof(TrunelMIDIEvent),
                               sizeof(TrunelTime),      sizeof(TrunelMedia)};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(fromC[i], expected[i]);
        EXPECT_EQ(fromCpp[i], expected[i]);
    }
}

} // namespace
} // namespace zentor::test
