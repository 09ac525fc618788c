// The eight channel counts set at once, on a module whose init makes no
// channels of its own.

#include "model/TrunelFixture.h"

#include "model/groups/GroupConnector.h"
#include "model/module/ChannelCounts.h"

#include <vector>

namespace zentor::test
{
namespace
{

using ChannelCounts = TrunelTest;

// Each count is distinct, so a count that lands on the wrong kind or
// direction shows.
TEST_F(ChannelCounts, EachCountGoesToItsKindAndDirectionAndTheListsFollow)
{
    GroupConnector connector(GroupConnector::Inward, nullptr);
    ASSERT_TRUE(connector.init(&context, &dsp));
    ASSERT_TRUE(createChannelsWithCounts(connector, 1, 2, 3, 4, 5, 6, 7, 8));

    struct Row
    {
        int32_t direction;
        int32_t kind;
        int32_t count;
    };
    const Row rows[] = {
        {ChannelDirectionInput, ChannelKindAudio, 1},     {ChannelDirectionOutput, ChannelKindAudio, 2},
        {ChannelDirectionInput, ChannelKindMIDI, 3},      {ChannelDirectionOutput, ChannelKindMIDI, 4},
        {ChannelDirectionInput, ChannelKindFrequency, 5}, {ChannelDirectionOutput, ChannelKindFrequency, 6},
        {ChannelDirectionInput, ChannelKindMagnitude, 7}, {ChannelDirectionOutput, ChannelKindMagnitude, 8},
    };
    std::vector<int32_t> expectedKinds[2];
    for (const Row& row : rows)
    {
        EXPECT_EQ(connector.getChannelCount(row.direction, row.kind), row.count)
            << row.direction << " " << row.kind;
        expectedKinds[row.direction].insert(expectedKinds[row.direction].end(), size_t(row.count), row.kind);
    }
    for (int32_t direction : {ChannelDirectionInput, ChannelDirectionOutput})
    {
        std::vector<int32_t> kinds;
        for (const ChannelEntry& entry : connector.getChannelList(direction))
            kinds.push_back(entry.kind);
        EXPECT_EQ(kinds, expectedKinds[direction]) << direction;
    }
}

} // namespace
} // namespace zentor::test
